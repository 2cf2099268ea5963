// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Automation components, created by their ProgID for the length of one call.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/PageLook.h"

namespace rastelle {

class AutomationObject {
 public:
  virtual ~AutomationObject() = default;
};

class Components {
 public:
  using Factory = std::function<std::shared_ptr<AutomationObject>()>;

  // Makes a ProgID available; a factory that throws stands for a component that cannot start.
  void add(const std::string& progId, Factory factory) { factories_[progId] = std::move(factory); }
  void remove(const std::string& progId) { factories_.erase(progId); }

  // 429 "ActiveX component can't create object" for a ProgID that is not available.
  std::shared_ptr<AutomationObject> create(const std::string& progId) const {
    auto it = factories_.find(progId);
    if (it == factories_.end()) Raise(Err::CantCreateObject);
    auto object = it->second();
    if (!object) Raise(Err::CantCreateObject);
    return object;
  }

 private:
  std::map<std::string, Factory> factories_;
};

template <class T>
std::shared_ptr<T> CreateObject(const Components& components, const std::string& progId) {
  auto object = std::dynamic_pointer_cast<T>(components.create(progId));
  if (!object) Raise(Err::CantCreateObject);
  return object;
}

// An object variable in use: 91 "Object variable or With block variable not set" when it
// was never created.
template <class T>
T& Use(const std::shared_ptr<T>& object) {
  if (!object) Raise(Err::ObjectNotSet);
  return *object;
}

// Scripting.FileSystemObject: folders as the folder scan and the work-folder refresh see them.
class FolderObject {
 public:
  virtual ~FolderObject() = default;
  virtual int Attributes() = 0;
  virtual bool IsRootFolder() = 0;
  // The folders directly inside; 70 when the folder cannot be listed, 76 when it is gone.
  virtual std::vector<std::shared_ptr<FolderObject>> SubFolders() = 0;
  virtual std::string name() = 0;
};

class FileSystemObject : public AutomationObject {
 public:
  inline static const std::string kProgId = "Scripting.FileSystemObject";
  // Copies every file and folder of source into destination, replacing files there and
  // keeping the destination's other files.
  virtual void CopyFolder(const std::string& source, const std::string& destination) = 0;
  // 76 "Path not found" for a folder that does not exist.
  virtual std::shared_ptr<FolderObject> GetFolder(const std::string& path) = 0;
};

// GflAx.GflAx: renders one page of a PDF at a resolution and saves it as an image file.
class GflAxObject : public AutomationObject {
 public:
  inline static const std::string kProgId = "GflAx.GflAx";
  virtual void setEpsDpi(double dotsPerInch) = 0;
  virtual void setPage(std::int16_t page) = 0;
  // Reads the page set by setPage at the resolution set by setEpsDpi.
  virtual void LoadBitmap(const std::string& path) = 0;
  virtual void setSaveformat(int format) = 0;  // 1: JPEG
  virtual void setSaveJPEGQuality(std::int32_t quality) = 0;
  virtual void saveBitmap(const std::string& path) = 0;
  // The last page that will be loaded, when the caller knows it: no page after it is
  // rendered ahead. (The program's own addition; a component may ignore it.)
  virtual void expectLastPage(int /*page*/) {}
  // How many pages the document that LoadBitmap last opened has; 0 when not known. (The
  // program's own addition; a component may ignore it.)
  virtual int documentPages() const { return 0; }
  // The password documents open with from now on. (The program's own addition.)
  virtual void usePassword(const std::string& /*password*/) {}
  // Ours: the box pages are drawn in and whether on a transparent ground, for the pages
  // loaded from now on (saved with their alpha channel into a file whose name ends in ".png").
  virtual void chooseLook(const PageLook& /*look*/) {}
};

// The JavaScript object of an Acrobat document.
class AcroJSObject {
 public:
  // SaveAs writes its pages at this resolution, unless told another, as JPEGs of this quality.
  static constexpr double kExportDpi = 150;
  static constexpr int kExportQuality = 85;

  virtual ~AcroJSObject() = default;
  // With "com.adobe.acrobat.jpeg": every page as a JPEG in the target's folder.
  virtual void SaveAs(const std::string& target, const std::string& conversionId) = 0;
  // Ours: the resolution (0: the component's own) and the pages (empty: every page) that
  // SaveAs writes, and whether as portable pixmaps (".ppm"), which hold the pixels exactly.
  virtual void choosePages(double /*dotsPerInch*/, const std::vector<int>& /*pages*/, bool /*lossless*/) {}
  // Ours: the box SaveAs draws and whether on a transparent ground (then as PNG files, ".png").
  virtual void chooseLook(const PageLook& /*look*/) {}
};

// AcroExch.app
class AcroAppObject : public AutomationObject {
 public:
  inline static const std::string kProgId = "AcroExch.app";
  virtual void Exit() = 0;
};

// AcroExch.PDDoc
class AcroPDDocObject : public AutomationObject {
 public:
  inline static const std::string kProgId = "AcroExch.PDDoc";
  // True when the document opened; false for a file that is no readable PDF or needs a password.
  virtual bool Open(const std::string& path) = 0;
  // Ours: the password documents open with from now on, and why the last Open failed.
  virtual void usePassword(const std::string& /*password*/) {}
  virtual std::string openFailure() const { return {}; }
  virtual std::shared_ptr<AcroJSObject> GetJSObject() = 0;
  virtual void Close() = 0;
};

}  // namespace rastelle
