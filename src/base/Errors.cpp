// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Errors.h"

#include <array>
#include <filesystem>
#include <utility>

namespace rastelle {

namespace {
// Pairs each error number with its message. The array size must equal the number of entries
// listed.
constexpr std::array<std::pair<Err, const char*>, 23> kTexts{{
    {Err::InvalidCall, "Invalid procedure call or argument"},
    {Err::Overflow, "Overflow"},
    {Err::OutOfMemory, "Out of memory"},
    {Err::TypeMismatch, "Type mismatch"},
    {Err::InternalError, "Internal error"},
    {Err::BadFileName, "Bad file name or number"},
    {Err::FileNotFound, "File not found"},
    {Err::DeviceIO, "Device I/O error"},
    {Err::FileExists, "File already exists"},
    {Err::DiskFull, "Disk full"},
    {Err::PermissionDenied, "Permission denied"},
    {Err::PathFileAccess, "Path/File access error"},
    {Err::PathNotFound, "Path not found"},
    {Err::ObjectNotSet, "Object variable or With block variable not set"},
    {Err::ArrayElementMissing, "Control array element does not exist"},
    {Err::AlreadyLoaded, "Object already loaded"},
    {Err::CannotUnload, "Unable to unload within this context"},
    {Err::InvalidPropertyValue, "Invalid property value"},
    {Err::CantCreateObject, "ActiveX component can't create object"},
    {Err::InvalidPicture, "Invalid picture"},
    {Err::FileNameBufferTooSmall, "The buffer for the selected file names is too small"},
    {Err::IndexOutOfBounds, "Index out of bounds"},
    {Err::FileTooLarge, "File too large"},
}};
}  // namespace

// A linear search of the table. Any number not in it gets the generic text below.
const char* ErrorText(long number) {
  for (const auto& [err, text] : kTexts)
    if (static_cast<long>(err) == number) return text;
  return "Application-defined or object-defined error";
}

namespace {
// Makes the path absolute and normalised, or keeps it as given when that fails. Trailing slashes
// come off, but a lone "/" stays.
std::string AbsoluteFolder(const std::string& folder) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
  std::string text = ec ? folder : absolute.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}
}  // namespace

// Gives text such as "Disk full: no room left in /home/u/out", using the table's message for the
// disk-full number.
std::string NoRoomLeftIn(const std::string& folder) {
  return std::string(ErrorText(static_cast<long>(Err::DiskFull))) + ": no room left in " + AbsoluteFolder(folder);
}

std::string QuotaUsedUpFor(const std::string& folder) {
  return std::string(ErrorText(static_cast<long>(Err::DiskFull))) + ": the disk quota for " + AbsoluteFolder(folder) +
         " is used up";
}

// The first form takes its description from the table. The second keeps the number but carries the
// caller's text.
Failure MakeFailure(Err e) { return Failure(static_cast<long>(e), ErrorText(static_cast<long>(e))); }
Failure MakeFailure(Err e, std::string description) {
  return Failure(static_cast<long>(e), std::move(description));
}
void Raise(Err e) { throw MakeFailure(e); }
void Raise(Err e, std::string description) { throw MakeFailure(e, std::move(description)); }

// A password failure is recognised only by how the description ends, so these two endings must
// stay last in any description that reports one.
bool IsPasswordFailure(const std::string& description) {
  return description.ends_with(kNeedsPassword) || description.ends_with(kWrongPassword);
}

}  // namespace rastelle
