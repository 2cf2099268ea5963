// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the program's Ghostscript entry point shares a document between two Ghostscript
// processes: the arguments of each half, and the names of the page files.

#include <optional>
#include <string>
#include <vector>

namespace rastelle::ps {

// An output file pattern with one page-number field ("current-%03d.jpg").
struct OutputPattern {
  std::string before, after;
  int width = 0;  // digits at least, zero-padded
  std::string format(int page) const;
  // The pattern as Ghostscript takes it: the page field, any other percent sign doubled.
  std::string text() const;
  // Nothing for a pattern without exactly one "%d", "%0Nd" or "%Nd" field (a literal "%%" is fine).
  static std::optional<OutputPattern> Parse(const std::string& pattern);
};

struct SplitPlan {
  std::vector<std::string> first, second;  // the arguments of the two Ghostscript runs
  OutputPattern output;                     // where every page ends up
  OutputPattern secondOutput;               // where the second run writes its pages
  int firstPages = 0, secondPages = 0;
};

// The two runs for `pages` pages of the arguments' input, the second writing into
// `scratchFolder`; nothing when the arguments do not lend themselves to a split.
std::optional<SplitPlan> PlanSplit(const std::vector<std::string>& args, int pages, const std::string& scratchFolder);

// The input document of Ghostscript arguments: the last one, when it is not an option.
std::optional<std::string> InputOf(const std::vector<std::string>& args);
// The page files of the arguments' -sOutputFile, when it holds a page-number field.
std::optional<OutputPattern> OutputOf(const std::vector<std::string>& args);
// The arguments with Ghostscript's file access restricted (-dSAFER), whatever the batch says.
std::vector<std::string> WithSafer(std::vector<std::string> args);
// Whether the arguments choose pages (-sPageList, -dFirstPage, -dLastPage) rather than all.
bool SelectsPages(const std::vector<std::string>& args);
// How many pages the arguments render of a document of `pages` pages: those of a page list of
// numbers and spans ("2,5,7-9,12-"), those from -dFirstPage to -dLastPage, or all; at least
// one for a list of another form, whose pages are Ghostscript's to count.
int RenderedPages(const std::vector<std::string>& args, int pages);
// Which page Ghostscript renders in which place for such arguments.
struct PageOrder {
  std::vector<int> listed;  // the pages of a list of numbers and spans, in order
  int first = 1;            // without a list, the pages run on from this one; 0 with one
  // The number of the page rendered `position`-th, from 1; 0 for one a list of another form
  // leaves to Ghostscript.
  int page(int position) const;
};
PageOrder OrderOf(const std::vector<std::string>& args, int pages);
// The document's password the arguments give Ghostscript (-sPDFPassword=); empty without one.
// gswin32c has read the argument file that held it.
std::string PasswordOf(const std::vector<std::string>& args);
// Whether the arguments name an argument file, which Ghostscript reads only when it starts.
bool NamesArgumentFile(const std::vector<std::string>& args);
// The resolution of the arguments' -r option (the larger of "-rXxY"); Ghostscript's 72 without one.
double ResolutionOf(const std::vector<std::string>& args);

}  // namespace rastelle::ps
