// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the window's choices make of a document before anything is drawn: the method chosen,
// the pages it converts, the resolution it draws them at, and the folder and name of every
// page's file. Nothing here reads or writes a disk: the run asks it, and so does the Output
// Options dialog for its preview and the names it shows.

#include <functional>
#include <string>
#include <vector>

#include "convert/ConversionControls.h"
#include "convert/PdfMethods.h"
#include "output/NameTemplate.h"
#include "output/OutputChoices.h"
#include "platform/Pictures.h"

namespace rastelle {

class PagePlan {
 public:
  explicit PagePlan(ConversionControls controls) : c_(controls) {}

  // The folder, below an added folder, that a listed file was found in ("a/b/"), for the
  // choice to repeat it under the output folder; empty for a file added by itself.
  std::function<std::string(const std::string& pdf)> foundIn;

  // The method of the option chosen, and its name in templates ("ghostscript", ...).
  MethodKind Method() const;
  std::string MethodName() const;
  // The pages the chosen method renders of a document of `count` pages by itself.
  std::vector<int> MethodPages(int count) const;
  // The pages a run with `choices` converts of a document of `count` pages.
  std::vector<int> PagesFor(const OutputChoices& choices, int count) const;
  // The resolution a run with `choices` writes pages at (the Acrobat stand-in's own when the
  // choices leave it), for a look before converting.
  int DpiFor(const OutputChoices& choices) const;
  // The resolution the chosen method renders at; 0 when it does not say.
  int RenderedDpi(const OutputChoices& choices) const;
  // The quality of the JPEGs the chosen method hands over: the slider's, or Acrobat's own.
  int JpegQuality() const;
  // How a run with `choices` writes each page: their format and depth, going down to 1 bit as
  // they ask, except that the black-and-white method's pages are cut at the middle grey: they
  // are black and white already, and the grey edges its JPEGs leave would dither into specks.
  PageOutput PageOutputFor(const OutputChoices& choices) const;
  // The box of the page the chosen method draws with `choices`: the one asked, or its own.
  PageBox DrawnBox(const OutputChoices& choices) const;
  // The resolution that draws a page of `points` (width and height, as shown, in the drawn
  // box) as large as fits the box of pixels the choices ask, turned as they ask; 0 when they
  // ask for none.
  static double FitDpi(const OutputChoices& choices, std::pair<double, double> points);
  // What is done to every page once it is read: resized to the box of pixels asked, turned.
  static PageShape ShapeFor(const OutputChoices& choices);
  // The depth at which the chosen method's renderer writes the very bitmaps the run would
  // write, which the run then only moves into place; 0 when the run writes them. `ownBatch`:
  // the method runs a batch of its own, not the one of its program folder.
  int KeptBitmapDepth(const OutputChoices& choices, bool ownBatch) const;

  // The folders from the output folder down to the one a page of `pdf` goes into: one, or
  // more when the choices repeat the folders the document was found in.
  std::vector<std::string> OutputFolders(bool mirror, const std::string& pdf) const;
  std::string OutputFolderFor(bool mirror, const std::string& pdf) const;
  // The name of a page's file, from the template or the page image's name.
  std::string NameFor(const NameTemplate* names, ImageFormat format, const std::string& pdf, const std::string& image,
                      int page, int pages) const;
  // The name of the file a document's pages go into when they share one.
  std::string BookNameFor(const NameTemplate* names, ImageFormat format, const std::string& pdf, int pages) const;
  // The file page `page` of `pages` of `pdf` is written to.
  std::string PageFileFor(const OutputChoices& choices, const std::string& pdf, int page, int pages) const;
  // The names of the files the pages of `pdf` are written to, without their extension, with
  // kAnyNumber (NameGroups.h) for each number the page decides.
  std::string NamePattern(const OutputChoices& choices, const std::string& pdf) const;
  // The key of the names the pages of `pdf` may take (NameGroups.h): documents of different
  // keys never give two pages one name, whatever their page counts. `anywhere`: the key leaves
  // out where the output folder lies, so that it is the same for a run on any machine.
  std::string NamesKey(const OutputChoices& choices, const std::string& pdf, bool anywhere) const;

 private:
  ConversionControls c_;
};

}  // namespace rastelle
