// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ConvertCommand.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "app/Form1.h"
#include "app/RunReport.h"
#include "base/PathSeparator.h"
#include "input/AddFolder.h"
#include "platform/Environment.h"
#include "platform/Files.h"
#include "support/FileHelpers.h"
#include "support/PathHelpers.h"

namespace rastelle {

namespace {

// Why `path` cannot take the pages ("does not exist", "is not a folder"); empty when it can.
std::string NotAFolder(Context& ctx, const std::string& path) {
  const FileKind kind = ctx.sys.files.kind(path);
  if (kind == FileKind::Folder) return {};
  return kind == FileKind::Missing ? "does not exist" : "is not a folder";
}

// Puts the command line's options over the saved ones; the usage error, if any.
std::string ApplyOptions(Context& ctx, Form1& form, const CommandLine& line) {
  if (line.firstPageOnly) form.Check5.setValue(*line.firstPageOnly);
  if (line.method) {
    if (*line.method == method::kAcrobat && form.Check5.value() == 1)
      return "the acrobat method converts every page: it cannot be used with \"first page only\" (see --all-pages)";
    form.options.ButtonOf(*line.method).setValue(true);
  }
  if (line.quality) form.Slider2.setValue(*line.quality);
  if (line.pages) form.Txt_Pages.setText(*line.pages);
  if (line.resolution) {
    // GflAx keeps its own box; the other methods take the resolution as an output choice.
    if (form.Option4.value()) {
      form.Combo_Resolution.setText(*line.resolution);
    } else {
      const std::optional<int> dpi = ResolutionFromText(*line.resolution);
      if (!dpi) return "--resolution takes a whole number from 10 to 2400 with this method";
      form.conversion.output.resolution = *dpi;
    }
  }
  OutputChoices& output = form.conversion.output;
  if (line.format) output.page.format = *line.format;
  if (line.depth) output.page.depth = *line.depth;
  if (line.existing) output.existing = *line.existing;
  if (line.pageRange) output.pageRange = *line.pageRange;
  if (line.nameTemplate) output.nameTemplate = *line.nameTemplate;
  if (line.multipage) output.multipage = true;
  if (line.lossless) output.lossless = true;
  if (line.smooth) output.smooth = true;
  if (line.mirror) output.mirrorFolders = true;
  if (line.passwordFile) {
    std::string text;
    try {
      text = ctx.sys.files.readFile(*line.passwordFile);
    } catch (const Failure& f) {
      return "the password file " + *line.passwordFile + " cannot be read: " + f.description;
    }
    text = text.substr(0, text.find('\n'));
    if (text.ends_with('\r')) text.pop_back();
    if (text.empty()) return "the password file " + *line.passwordFile + " has no password on its first line";
    form.conversion.password = text;
  }
  if (line.output) {
    const std::string folder = ctx.sys.files.absolutePath(*line.output);
    if (const std::string wrong = NotAFolder(ctx, folder); !wrong.empty())
      return "the output folder " + *line.output + " " + wrong;
    form.Option5.setValue(true);
    form.Text1.setText(folder);
  }
  if (line.besideSource) form.Option6.setValue(true);
  // The saved folder (the desktop at first) may be missing where the program runs: over ssh,
  // on a server. Say which, and how to choose another.
  if (form.Option5.value()) {
    if (const std::string wrong = NotAFolder(ctx, form.Text1.text()); !wrong.empty())
      return "the output folder " + form.Text1.text() + " " + wrong + ": choose one with --output DIR or --beside-source";
  }
  return {};
}

// The options that only some methods read.
struct MethodOption {
  enum class Also { Nothing, GivesWayToPageRange, MeansAJpeg };
  const char* name;
  bool (*given)(const CommandLine&);
  std::vector<MethodKind> readers;
  Also also = Also::Nothing;
};

using K = MethodKind;
using Also = MethodOption::Also;
const MethodOption kMethodOptions[] = {
    {"--quality", [](const CommandLine& l) { return l.quality.has_value(); }, {K::Ghostscript, K::GflAx}, Also::MeansAJpeg},
    {"--pages", [](const CommandLine& l) { return l.pages.has_value(); }, {K::GflAx}, Also::GivesWayToPageRange},
    {"--first-page-only", [](const CommandLine& l) { return l.firstPageOnly == 1; }, {K::Ghostscript, K::BlackWhite},
     Also::GivesWayToPageRange},
    {"--all-pages", [](const CommandLine& l) { return l.firstPageOnly == 0; },
     {K::Ghostscript, K::BlackWhite, K::Acrobat}, Also::GivesWayToPageRange},
    {"--smooth", [](const CommandLine& l) { return l.smooth; }, {K::Ghostscript, K::BlackWhite}},
};

// Why the run will not read the option; empty when it will.
std::string WhyUnread(const MethodOption& option, const ConvertRun& run) {
  const OutputChoices& output = run.output;
  if (option.also == Also::GivesWayToPageRange && !output.pageRange.empty())
    return "the page range " + output.pageRange + " chooses the pages";
  if (option.also == Also::MeansAJpeg && output.lossless) return "lossless pages are not made through a JPEG";
  if (std::find(option.readers.begin(), option.readers.end(), run.Method()) == option.readers.end())
    return "the " + run.MethodName() + " method does not read it";
  return {};
}

void WarnOfUnreadOptions(Console& console, const CommandLine& line, const ConvertRun& run) {
  for (const MethodOption& option : kMethodOptions)
    if (option.given(line))
      if (const std::string why = WhyUnread(option, run); !why.empty())
        console.line("rastelle-studio: warning: " + std::string(option.name) + " has no effect: " + why, true);
}

// Reads the standard input into the private work folder as "stdin.pdf"; its path, or empty
// when it could not.
std::string SaveStandardInput(Context& ctx, Console& console) {
  try {
    const std::string folder = ctx.sys.env.tempFolder() + kSep + "input";
    ctx.sys.files.makeFolder(folder);
    const std::string pdf = folder + kSep + "stdin.pdf";
    console.saveInput(pdf);
    return pdf;
  } catch (const Failure& f) {
    console.line("-: the standard input cannot be read: " + f.description, true);
    return {};
  }
}

// Adds each argument as "Add All" with the extension pdf would add a folder, and a file as
// it is. Returns false when an argument gave nothing.
bool AddInputs(Context& ctx, Form1& form, Console& console, const CommandLine& line) {
  bool all = true;
  for (const std::string& input : line.inputs) {
    if (input == "-") {
      const std::string pdf = SaveStandardInput(ctx, console);
      if (!pdf.empty()) form.fileList.Append(pdf);
      all = all && !pdf.empty();
      continue;
    }
    const std::string path = WithoutTrailingSeparators(ctx.sys.files.absolutePath(input));
    if (GetAttrQuiet(ctx, path)) {
      std::vector<std::string> folders{path == "/" ? path : path + "/"};
      GetSubDirectories2016(ctx, folders, true);
      const int before = form.ListView1.count();
      AppendFolderFiles(ctx, form.fileList, folders, "*.pdf", nullptr);
      if (form.ListView1.count() == before) {
        console.line(input + ": no PDF files in this folder", true);
        all = false;
      }
    } else if (ctx.sys.files.kind(path) == FileKind::Other) {
      console.line(input + ": not a regular file", true);
      all = false;
    } else if (FileExistsAny(ctx, path)) {
      form.fileList.Append(path);
    } else {
      console.line(input + ": no such file", true);
      all = false;
    }
  }
  return all;
}

std::string Bar(int file, int files, const std::string& pdf, int pages) {
  constexpr int kWidth = 20;
  const int filled = files > 0 ? kWidth * file / files : 0;
  return "[" + std::string(static_cast<std::size_t>(filled), '#') + std::string(static_cast<std::size_t>(kWidth - filled), '.') +
         "] " + std::to_string(file) + "/" + std::to_string(files) + " " + FileNameOnly(pdf) + ", " +
         std::to_string(pages) + (pages == 1 ? " page" : " pages");
}

}  // namespace

int RunConvertCommand(Context& ctx, Console& console, const CommandLine& line) {
  int reports = 0;
  std::optional<RunReport> report;
  ctx.reportSink = [&](const Failure& failure, std::string_view location, int at) {
    ++reports;
    if (report) report->failed(failure.description);
    console.line("error " + std::to_string(failure.number) + ": " + failure.description + " (" + std::string(location) +
                     ", line " + std::to_string(at) + ")",
                 true);
  };
  Form1 form(ctx);
  form.Form_Load();
  for (const std::string& problem : form.outputSettingProblems)
    console.line("rastelle-studio: the saved output setting " + problem + " makes no sense; its default is used", false);
  if (const std::string refused = ApplyOptions(ctx, form, line); !refused.empty()) {
    console.line("rastelle-studio: " + refused, true);
    return kExitUsage;
  }
  WarnOfUnreadOptions(console, line, form.conversion);
  bool failed = !AddInputs(ctx, form, console, line);
  if (form.ListView1.count() == 0) return kExitFailed;
  if (const std::string refused = form.conversion.RefusedChoices(); !refused.empty()) {
    console.line("rastelle-studio: " + refused, true);
    return kExitUsage;
  }
  if (line.report) {
    try {
      report.emplace(ctx, console, *line.report);
    } catch (const Failure& f) {
      console.line("rastelle-studio: the report " + *line.report + " cannot be written: " + f.description, true);
      return kExitUsage;
    }
  }

  std::map<std::string, int> pagesWritten;
  std::set<std::string> skipped;
  bool noted = false;    // the file at hand was said to have nothing to do
  std::string current;  // the file at hand, whose line a stop writes
  int file = 0, files = 0;
  form.conversion.watcher.fileStarted = [&](int i, int n, const std::string& pdf) {
    file = i, files = n;
    pagesWritten.emplace(pdf, 0);
    current = pdf;
    noted = false;
    if (report) report->started(pdf);
    console.line(std::to_string(i) + "/" + std::to_string(n) + " " + FileNameOnly(pdf), false);
    console.status(Bar(file, files, pdf, 0));
  };
  form.conversion.watcher.pageWritten = [&](const std::string& pdf, const std::string& bmp) {
    const int pages = ++pagesWritten[pdf];
    if (report) report->written(bmp);
    console.line(std::to_string(file) + "/" + std::to_string(files) + " " + FileNameOnly(pdf) + ": " + FileNameOnly(bmp),
                 false);
    console.status(Bar(file, files, pdf, pages));
  };
  form.conversion.watcher.pagesRenamed = [&](const std::string& text) { console.line(text, true); };
  form.conversion.watcher.nothingToDo = [&](const std::string& text) {
    noted = true;
    console.line(text, true);
  };
  form.conversion.watcher.fileFinished = [&](const std::string& pdf, ConvertRun::Outcome outcome) {
    if (outcome == ConvertRun::Outcome::Skipped) {
      skipped.insert(pdf);
      if (!noted)
        console.line(std::to_string(file) + "/" + std::to_string(files) + " " + FileNameOnly(pdf) +
                         ": every page is there already, skipped",
                     false);
    }
    current.clear();
    if (!report) return;
    if (console.said("Could not create JPG on " + pdf)) report->failed("Could not create JPG on " + pdf);
    if (console.said(pdf + ": not a regular file")) report->failed("not a regular file");
    report->finished(pdf, outcome);
  };
  console.whenStopped([&] {
    if (report && !current.empty()) report->finished(current, ConvertRun::Outcome::Stopped);
  });
  form.PushButton2.click();
  console.status({});

  for (const auto& [pdf, pages] : pagesWritten) {
    if (pages > 0 || skipped.contains(pdf)) continue;
    failed = true;
    if (!console.said("Could not create JPG on " + pdf) && !console.said(pdf + ": not a regular file"))
      console.line(pdf + ": no page was written", true);
  }
  return failed || reports > 0 || console.complaints() > 0 ? kExitFailed : kExitConverted;
}

}  // namespace rastelle
