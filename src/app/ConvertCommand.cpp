// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ConvertCommand.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>

#include "app/Form1.h"
#include "app/HotFolder.h"
#include "app/ParallelRun.h"
#include "app/PasswordFile.h"
#include "app/RunReport.h"
#include "app/StandardInput.h"
#include "app/WatchedRun.h"
#include "base/Conversions.h"
#include "base/PathSeparator.h"
#include "base/Shard.h"
#include "input/AddFolder.h"
#include "output/NameGroups.h"
#include "platform/Environment.h"
#include "platform/Files.h"
#include "support/FileHelpers.h"
#include "support/PathHelpers.h"

namespace rastelle {

namespace {

// Whether the report file asked for is refused for these documents (said if so): it is no
// report, one of another run, or a file the run writes pages to.
bool ReportRefused(Context& ctx, Console& console, const CommandLine& line, const std::vector<std::string>& documents,
                   const ConvertRun& conversion) {
  if (!line.report) return false;
  std::string refused = ReportRefusal(ctx.sys.files, *line.report, documents);
  for (auto pdf = documents.begin(); refused.empty() && pdf != documents.end(); ++pdf)
    if (conversion.MayWritePagesTo(*pdf, *line.report)) refused = "is where this run may write a page of " + *pdf;
  if (!refused.empty()) console.line("rastelle-studio: the report " + *line.report + " " + refused, true);
  return !refused.empty();
}

// Opens the run's report; false (said) when its file cannot be written.
bool OpenReport(Context& ctx, Console& console, const CommandLine& line, std::optional<RunReport>& report) {
  try {
    report.emplace(ctx, console, line.report);
    return true;
  } catch (const Failure& f) {
    console.line("rastelle-studio: the report " + *line.report + " cannot be written: " + f.description, true);
    return false;
  }
}

constexpr const char* kMissing = "does not exist";

// Why `path` cannot take the pages (kMissing, "is not a folder"); empty when it can.
std::string NotAFolder(Context& ctx, const std::string& path) {
  const FileKind kind = ctx.sys.files.kind(path);
  if (kind == FileKind::Folder) return {};
  return kind == FileKind::Missing ? kMissing : "is not a folder";
}

// Makes the folder --output names, with the folders above it; the usage error, if any.
std::string MakeOutputFolder(Context& ctx, const CommandLine& line) {
  if (!line.output) return {};
  const std::string folder = ctx.sys.files.absolutePath(*line.output);
  try {
    MakeFolderTree(ctx, folder);
  } catch (const Failure& f) {
    return "the output folder " + *line.output + " cannot be made: " + f.description;
  }
  if (const std::string wrong = NotAFolder(ctx, folder); !wrong.empty())
    return "the output folder " + *line.output + " " + wrong;
  return {};
}

// MakeOutputFolder, the usage error said; false then.
bool OutputFolderMade(Context& ctx, Console& console, const CommandLine& line) {
  const std::string refused = MakeOutputFolder(ctx, line);
  if (!refused.empty()) console.line("rastelle-studio: " + refused, true);
  return refused.empty();
}

// Puts the command line's options over the saved ones; the usage error, if any.
std::string ApplyOptions(Context& ctx, Form1& form, const CommandLine& line) {
  if (line.firstPageOnly) form.firstPageOnly.setValue(*line.firstPageOnly);
  if (line.method) {
    if (*line.method == method::kAcrobat && form.firstPageOnly.value() == 1)
      return "the acrobat method converts every page: it cannot be used with \"first page only\" (see --all-pages)";
    form.options.ButtonOf(*line.method).setValue(true);
  }
  if (line.quality) form.quality.setValue(*line.quality);
  if (line.pages) form.gflaxPageCount.setText(*line.pages);
  if (line.resolution) {
    // GflAx keeps its own box; the other methods take the resolution as an output choice.
    if (form.gflaxMethod.value()) {
      form.gflaxResolution.setText(*line.resolution);
    } else {
      const std::optional<int> dpi = ResolutionFromText(*line.resolution);
      if (!dpi) return "--resolution takes a whole number from 10 to 2400 with this method";
      form.conversion.output.resolution = *dpi;
    }
  }
  OutputChoices& output = form.conversion.output;
  if (line.format) output.page.format = *line.format;
  if (line.depth) output.page.depth = *line.depth;
  if (line.turn) output.turn = *line.turn;
  // A size in pixels and a resolution each stand for the other one saved.
  if (line.fit) output.fit = *line.fit, output.resolution = 0;
  if (line.resolution) output.fit = {};
  if (line.box) output.look.box = *line.box;
  if (line.transparent) output.look.transparent = true;
  if (line.existing) output.existing = *line.existing;
  if (line.pageRange) output.pageRange = *line.pageRange;
  if (line.nameTemplate) output.nameTemplate = *line.nameTemplate;
  if (line.multipage) output.multipage = true;
  if (line.lossless) output.lossless = true;
  if (line.smooth) output.smooth = true;
  if (line.threshold) output.page.oneBit = OneBit::Threshold;
  if (line.mirror) output.mirrorFolders = true;
  if (line.passwordFile) {
    // A worker is handed the password its run read, first thing on its input: a pipe given
    // as the file was read through once.
    const PasswordFile file = ReadPasswordFile(ctx.sys.files, line.worker ? "/dev/stdin" : *line.passwordFile);
    if (!file.refused.empty()) return file.refused;
    form.conversion.password = file.password;
  }
  if (line.output) {
    // Made once every choice is accepted (MakeOutputFolder): a refused run writes nothing.
    const std::string folder = ctx.sys.files.absolutePath(*line.output);
    if (const std::string wrong = NotAFolder(ctx, folder); !wrong.empty() && wrong != kMissing)
      return "the output folder " + *line.output + " " + wrong;
    form.intoOutputFolder.setValue(true);
    form.outputFolder.setText(folder);
  } else if (!line.besideSource && !line.useSettings) {
    // As other converters run from a terminal: into the folder the command runs in.
    form.intoOutputFolder.setValue(true);
    form.outputFolder.setText(ctx.sys.files.absolutePath(""));
  }
  if (line.besideSource) form.besideSource.setValue(true);
  // The saved folder may be missing where the program runs: over ssh, on a server. Say
  // which, and how to choose another.
  if (form.intoOutputFolder.value() && !line.output) {
    if (const std::string wrong = NotAFolder(ctx, form.outputFolder.text()); !wrong.empty())
      return "the output folder " + form.outputFolder.text() + " " + wrong + ": choose one with --output DIR or --beside-source";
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
    {"--page-count", [](const CommandLine& l) { return l.pages.has_value(); }, {K::GflAx}, Also::GivesWayToPageRange},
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
  if (std::find(option.readers.begin(), option.readers.end(), run.plan().Method()) == option.readers.end())
    return "the " + run.plan().MethodName() + " method does not read it";
  return {};
}

// Why the run cuts no page that it would otherwise dither; empty when it does.
std::string WhyNoCut(const ConvertRun& run) {
  if (run.output.page.depth != 1) return "only pages written at 1 bit (--depth 1) are dithered or cut";
  OutputChoices dithered = run.output;
  dithered.page.oneBit = OneBit::Dither;
  if (run.plan().PageOutputFor(dithered).oneBit == OneBit::Threshold)
    return "the " + run.plan().MethodName() + " method's pages are always cut";
  return {};
}

void Warn(Console& console, const std::string& option, const std::string& why) {
  console.line("rastelle-studio: warning: " + option + " has no effect: " + why, true);
}

void WarnOfUnreadOptions(Console& console, const CommandLine& line, const ConvertRun& run) {
  for (const MethodOption& option : kMethodOptions)
    if (option.given(line))
      if (const std::string why = WhyUnread(option, run); !why.empty()) Warn(console, option.name, why);
  if (line.threshold)
    if (const std::string why = WhyNoCut(run); !why.empty()) Warn(console, "--threshold", why);
}

// Reads the standard input into the private work folder as "stdin.pdf"; its path, or empty
// when it could not.
std::string SaveStandardInput(Context& ctx, Console& console) {
  try {
    const std::string pdf = StandardInputCopy(ctx);
    ctx.sys.files.makeFolder(FolderOnly(pdf));
    console.saveInput(pdf);
    return pdf;
  } catch (const Failure& f) {
    console.line("-: the standard input cannot be read: " + f.description, true);
    return {};
  }
}

// What the terminal and the report say of a folder the scan could not read.
std::string UnreadText(const UnreadFolder& folder) {
  return "this folder cannot be read (" + folder.why + "); its documents are left out";
}

// Adds each argument as "Add All" with the extension pdf would add a folder, and a file as
// it is; `found` gets every document (the slice asked for is taken afterwards), `unread` every
// folder that could not be read (each named on the terminal here).
// Returns false when an argument gave nothing or held a folder that could not be read.
bool AddInputs(Context& ctx, Form1& form, Console& console, const CommandLine& line, std::vector<std::string>& found,
               std::vector<UnreadFolder>& unread) {
  bool all = true;
  for (const std::string& input : line.inputs) {
    if (input == "-") {
      const std::string pdf = SaveStandardInput(ctx, console);
      if (!pdf.empty()) form.fileList.Append(pdf);
      all = all && !pdf.empty();
      continue;
    }
    const std::string path = WithoutTrailingSeparators(ctx.sys.files.absolutePath(input));
    const int before = form.pdfList.count();
    if (GetAttrQuiet(ctx, path)) {
      std::vector<std::string> folders{path == "/" ? path : path + "/"};
      const std::size_t known = unread.size();
      GetSubDirectories2016(ctx, folders, true, &unread);
      AppendFolderFiles(ctx, form.fileList, folders, "*.pdf", nullptr);
      for (std::size_t i = known; i < unread.size(); ++i) console.line(unread[i].path + ": " + UnreadText(unread[i]), true);
      all = all && unread.size() == known;
      // The folder given could not be read at all: that was said.
      const bool givenUnread = unread.size() > known && unread[known].path == path;
      if (form.pdfList.count() == before && !givenUnread) {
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
    for (int i = before + 1; i <= form.pdfList.count(); ++i) found.push_back(form.pdfList.itemText(i));
  }
  return all;
}

// The output folder when it lies inside the watched folder `root` (its files are never taken
// then), as a path below `root` as given; empty when it does not.
std::string OutputInside(Context& ctx, Form1& form, const std::string& root) {
  if (!form.intoOutputFolder.value()) return {};
  try {
    const std::string folder = ctx.sys.files.canonicalPath(form.outputFolder.text());
    const std::string top = ctx.sys.files.canonicalPath(root);
    const std::string prefix = top == kSepText ? top : top + kSep;
    if (!folder.starts_with(prefix) || folder.size() == prefix.size()) return {};
    return root + kSep + folder.substr(prefix.size());
  } catch (const Failure&) {
    return {};
  }
}

// --watch: the folder's documents, and those that come, until a stop signal.
int WatchFolder(Context& ctx, Console& console, Form1& form, const CommandLine& line, FolderWatch& watch,
                std::optional<RunReport>& report, RunReport*& reporting) {
  const std::string& given = *line.watch;
  const std::string root = WithoutTrailingSeparators(ctx.sys.files.absolutePath(given));
  if (const std::string wrong = NotAFolder(ctx, root); !wrong.empty()) {
    console.line("rastelle-studio: the watched folder " + given + " " + wrong, true);
    return kExitUsage;
  }
  if (const std::string refused = form.conversion.RefusedChoices(); !refused.empty()) {
    console.line("rastelle-studio: " + refused, true);
    return kExitUsage;
  }
  // The documents at hand are known only once the watch has started, after the output folder
  // is made: the refusals that need none come first.
  if (ReportRefused(ctx, console, line, {}, form.conversion) || !OutputFolderMade(ctx, console, line)) return kExitUsage;
  const std::chrono::milliseconds settle = line.settle ? std::chrono::seconds(*line.settle) : kDefaultSettle;
  HotFolderQueue queue(ctx, watch, root, OutputInside(ctx, form, root), settle);
  try {
    queue.Start();
  } catch (const Failure& f) {
    console.line("rastelle-studio: the folder " + given + " cannot be watched: " + f.description, true);
    return kExitFailed;
  }
  if (ReportRefused(ctx, console, line, queue.waitingPaths(), form.conversion) || !OpenReport(ctx, console, line, report)) return kExitUsage;
  reporting = &*report;
  return ConvertWatched(ctx, console, form, *report, line, queue, given);
}

}  // namespace

int RunConvertCommand(Context& ctx, Console& console, const CommandLine& line, Workers* workers, FolderWatch* watch) {
  const auto began = std::chrono::steady_clock::now();
  int reports = 0;
  RunReport* reporting = nullptr;
  ctx.reportSink = [&](const Failure& failure, std::string_view location, int at) {
    ++reports;
    if (reporting) reporting->failed(failure.description);
    console.line("error " + std::to_string(failure.number) + ": " + failure.description + " (" + std::string(location) +
                     ", line " + std::to_string(at) + ")",
                 true);
  };
  console.nameFiles([&ctx](const std::string& text) { return WithStandardInputNamed(ctx, text); });
  Form1 form(ctx);
  form.Form_Load();
  if (!line.worker)
    for (const std::string& problem : form.outputSettingProblems)
      console.line("rastelle-studio: the saved output setting " + problem + " makes no sense; its default is used",
                   false);
  if (const std::string refused = ApplyOptions(ctx, form, line); !refused.empty()) {
    console.line("rastelle-studio: " + refused, true);
    return kExitUsage;
  }
  std::optional<RunReport> report;
  if (line.worker) {
    if (!OutputFolderMade(ctx, console, line)) return kExitUsage;
    report.emplace(ctx, console, "-", true);
    reporting = &*report;
    const bool all = ServeAsWorker(console, form, *report, line);
    return !all || reports > 0 || console.complaints() > 0 ? kExitFailed : kExitConverted;
  }
  for (const std::string& warning : line.warnings) console.line("rastelle-studio: warning: " + warning, true);
  WarnOfUnreadOptions(console, line, form.conversion);
  if (line.watch) {
    if (!watch) {
      console.line("rastelle-studio: folders cannot be watched here", true);
      return kExitFailed;
    }
    return WatchFolder(ctx, console, form, line, *watch, report, reporting);
  }
  std::vector<std::string> documents;
  std::vector<UnreadFolder> unread;
  bool failed = !AddInputs(ctx, form, console, line, documents, unread);
  if (ReportRefused(ctx, console, line, documents, form.conversion)) return kExitUsage;
  if (line.shard) {
    const std::vector<std::string> keys = NamesKeysOf(form, true);
    WarnOfOneGroup(console, form, GroupsOfKeys(keys), "into one slice");
    KeepShard(form, keys, *line.shard);
  }
  const bool nothing = form.pdfList.count() == 0;
  if (!nothing)
    if (const std::string refused = form.conversion.RefusedChoices(); !refused.empty()) {
      console.line("rastelle-studio: " + refused, true);
      return kExitUsage;
    }
  // Made also by a run with nothing to convert: whoever reads the report finds it.
  if (!OutputFolderMade(ctx, console, line) || !OpenReport(ctx, console, line, report)) return kExitUsage;
  reporting = &*report;
  for (const UnreadFolder& folder : unread) report->unreadable(folder.path, UnreadText(folder));
  if (nothing) {
    // A slice may hold nothing of inputs that hold documents.
    if (line.shard && !failed) console.line(RunTotals{}.summary(0), false);
    return failed || !line.shard ? kExitFailed : kExitConverted;
  }

  const std::vector<int> nameGroups = GroupsOfKeys(NamesKeysOf(form, false));
  const std::vector<std::vector<int>> groups = Units(nameGroups);
  const int jobs = workers ? JobsFor(console, line, *workers, static_cast<int>(groups.size())) : 1;
  if (!line.shard && workers && line.jobs.value_or(workers->usableCores()) > 1)
    WarnOfOneGroup(console, form, nameGroups, "one after another");
  const int files = form.pdfList.count();
  console.holdBack("Done.");  // said below, only of a run that did all it was asked
  const bool all = jobs > 1 ? ConvertInWorkers(console, form, *report, line, *workers,
                                               LargestFirst(ctx, form, Batched(groups, files, jobs)), jobs)
                            : ConvertListed(console, form, *report, line, [&](int i) { return std::pair(i, files); });
  const bool converted = all && !failed && reports == 0 && console.complaints() == 0;
  if (converted && (jobs > 1 || console.said("Done."))) console.line("Done.", false);
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - began;
  console.line(report->totals().summary(seconds.count()), false);
  return converted ? kExitConverted : kExitFailed;
}

}  // namespace rastelle
