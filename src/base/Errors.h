// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The runtime's error numbers and their standard texts, in one table.

#include <string>

#include "base/Failure.h"

namespace rastelle {

enum class Err : long {
  InvalidCall = 5,
  Overflow = 6,
  OutOfMemory = 7,
  TypeMismatch = 13,
  InternalError = 51,
  BadFileName = 52,
  FileNotFound = 53,
  DeviceIO = 57,
  FileExists = 58,
  DiskFull = 61,
  PermissionDenied = 70,
  PathFileAccess = 75,
  PathNotFound = 76,
  ObjectNotSet = 91,
  ArrayElementMissing = 340,
  AlreadyLoaded = 360,
  CannotUnload = 362,
  InvalidPropertyValue = 380,
  CantCreateObject = 429,
  InvalidPicture = 481,
  FileNameBufferTooSmall = 20476,
  IndexOutOfBounds = 35600,
  // The program's own failures, in the application-defined range.
  ConverterStopped = -2147220991,
  ConverterNoAnswer = -2147220990,
  TempFolderRefused = -2147220989,
  ConverterFailed = -2147220988,  // a document that gave no pages, with the converter's reason
  FileTooLarge = -2147220987,     // past the file-size limit; the runtime has no number for it
};

// The standard text of a runtime error number ("Application-defined or object-defined error" otherwise).
const char* ErrorText(long number);

// What a full disk and a used-up quota say, naming the folder (made absolute): which disk ran
// out is what the user needs to know.
std::string NoRoomLeftIn(const std::string& folder);
std::string QuotaUsedUpFor(const std::string& folder);

// What a document that does not open for want of its password says after its name.
inline constexpr const char* kNeedsPassword = "needs a password";
inline constexpr const char* kWrongPassword = "the password is wrong";
// Whether a failure's text is one of those.
bool IsPasswordFailure(const std::string& description);

Failure MakeFailure(Err e);
Failure MakeFailure(Err e, std::string description);
[[noreturn]] void Raise(Err e);
[[noreturn]] void Raise(Err e, std::string description);

}  // namespace rastelle
