// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ConvertCommand.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "app/Form1.h"
#include "app/PasswordFile.h"
#include "app/RunReport.h"
#include "app/StandardInput.h"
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
    // A worker is handed the password its run read, first thing on its input: a pipe given
    // as the file was read through once.
    const PasswordFile file = ReadPasswordFile(ctx.sys.files, line.worker ? "/dev/stdin" : *line.passwordFile);
    if (!file.refused.empty()) return file.refused;
    form.conversion.password = file.password;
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

// The documents of the slice `shard` asks for. A document's slice follows from the names its
// pages may take, so that documents whose pages may meet are in one slice, named there as one
// run names them; the key leaves out where the output folder lies, so every machine agrees.
void KeepShard(Form1& form, const Shard& shard) {
  for (int i = form.ListView1.count(); i >= 1; --i)
    if (ShardOf(form.conversion.NamesKey(form.ListView1.itemText(i), true), shard.count) != shard.index)
      form.ListView1.removeItem(i);
}

// Says once when most documents have to go one after another because their pages may take
// each other's names, and what keeps them apart.
void WarnOfOneGroup(Console& console, Form1& form, const std::vector<int>& groups, const std::string& what) {
  constexpr int kFewest = 8;  // below this, waiting for each other costs little
  const int files = static_cast<int>(groups.size());
  if (files < kFewest) return;
  std::map<int, std::vector<int>> members;
  for (int i = 0; i < files; ++i) members[groups[static_cast<std::size_t>(i)]].push_back(i + 1);
  const auto largest = std::max_element(members.begin(), members.end(),
                                        [](const auto& a, const auto& b) { return a.second.size() < b.second.size(); });
  const std::vector<int>& together = largest->second;
  if (2 * static_cast<int>(together.size()) <= files) return;
  const std::string first = form.ListView1.itemText(together.front()), second = form.ListView1.itemText(together[1]);
  const bool sameStem = NameStem(first) == NameStem(second);
  const std::string apart = sameStem && form.Option5.value()
                                ? "--mirror gives each folder's documents a folder of their own"
                                : "--name '{name}_{page}' gives each document names of its own";
  console.line("rastelle-studio: warning: the pages of " + std::to_string(together.size()) + " of the " +
                   std::to_string(files) + " documents (such as " + FileNameOnly(first) + " and " +
                   FileNameOnly(second) + ") may take each other's names, so they go " + what + "; " + apart,
               true);
}

std::vector<int> NameGroupsOf(Form1& form, bool anywhere) {
  std::vector<std::string> keys;
  for (int i = 1; i <= form.ListView1.count(); ++i)
    keys.push_back(form.conversion.NamesKey(form.ListView1.itemText(i), anywhere));
  return GroupsOfKeys(keys);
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
    const std::string pdf = StandardInputCopy(ctx);
    ctx.sys.files.makeFolder(FolderOnly(pdf));
    console.saveInput(pdf);
    return pdf;
  } catch (const Failure& f) {
    console.line("-: the standard input cannot be read: " + f.description, true);
    return {};
  }
}

// Adds each argument as "Add All" with the extension pdf would add a folder, and a file as
// it is; `found` gets every document (the slice asked for is taken afterwards).
// Returns false when an argument gave nothing.
bool AddInputs(Context& ctx, Form1& form, Console& console, const CommandLine& line, std::vector<std::string>& found) {
  bool all = true;
  for (const std::string& input : line.inputs) {
    if (input == "-") {
      const std::string pdf = SaveStandardInput(ctx, console);
      if (!pdf.empty()) form.fileList.Append(pdf);
      all = all && !pdf.empty();
      continue;
    }
    const std::string path = WithoutTrailingSeparators(ctx.sys.files.absolutePath(input));
    const int before = form.ListView1.count();
    if (GetAttrQuiet(ctx, path)) {
      std::vector<std::string> folders{path == "/" ? path : path + "/"};
      GetSubDirectories2016(ctx, folders, true);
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
    for (int i = before + 1; i <= form.ListView1.count(); ++i) found.push_back(form.ListView1.itemText(i));
  }
  return all;
}

std::string Bar(int file, int files, const std::string& pdf, int pages) {
  constexpr int kWidth = 20;
  const int filled = files > 0 ? kWidth * file / files : 0;
  return "[" + std::string(static_cast<std::size_t>(filled), '#') + std::string(static_cast<std::size_t>(kWidth - filled), '.') +
         "] " + std::to_string(file) + "/" + std::to_string(files) + " " + FileNameOnly(pdf) + ", " +
         CountOf(pages, "page", "pages");
}

// How many documents go at once: as asked (or one per core), but never more renderers than
// the free memory holds at their limit each, nor more than there are groups of documents.
int JobsFor(Console& console, const CommandLine& line, Workers& workers, int units) {
  const int wanted = line.jobs.value_or(workers.usableCores());
  int jobs = std::min(wanted, units);
  const std::uint64_t free = workers.availableMemory(), each = workers.rendererLimit();
  if (free > 0 && each > 0 && static_cast<std::uint64_t>(jobs) * each > free) {
    jobs = static_cast<int>(std::max<std::uint64_t>(1, free / each));
    console.line("rastelle-studio: " + CountOf(jobs, "job", "jobs") + ", not " +
                     std::to_string(wanted) + ": each may take " + std::to_string(each >> 20) + " MB, and " +
                     std::to_string(free >> 20) + " MB are free",
                 false);
  }
  return std::max(1, jobs);
}

// The documents of the list in groups that go to one worker each, in list order: those whose
// pages could take each other's names stay together, so they are named as one run names them.
std::vector<std::vector<int>> Units(const std::vector<int>& groups) {
  std::vector<std::vector<int>> units;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (groups[i] >= static_cast<int>(units.size())) units.resize(static_cast<std::size_t>(groups[i]) + 1);
    units[static_cast<std::size_t>(groups[i])].push_back(static_cast<int>(i) + 1);
  }
  return units;
}

// Groups that follow each other joined into units of a few documents, so that a worker's
// Ghostscript renders the next document while it writes this one; small enough that the
// workers still finish close together.
std::vector<std::vector<int>> Batched(const std::vector<std::vector<int>>& groups, int files, int jobs) {
  constexpr int kUnitsPerWorker = 4, kMostPerUnit = 8;
  const std::size_t size = static_cast<std::size_t>(std::clamp(files / (jobs * kUnitsPerWorker), 1, kMostPerUnit));
  std::vector<std::vector<int>> units;
  for (const std::vector<int>& group : groups) {
    if (units.empty() || units.back().size() >= size) units.emplace_back();
    units.back().insert(units.back().end(), group.begin(), group.end());
  }
  return units;
}

// The units in the order they are handed out: the largest first, so that no worker is left
// with a long document while the others have finished.
std::vector<std::vector<int>> LargestFirst(Context& ctx, Form1& form, std::vector<std::vector<int>> units) {
  std::vector<std::pair<std::uint64_t, std::size_t>> sizes;
  for (std::size_t u = 0; u < units.size(); ++u) {
    std::uint64_t bytes = 0;
    for (const int i : units[u]) bytes += ctx.sys.files.size(form.ListView1.itemText(i));
    sizes.emplace_back(bytes, u);
  }
  std::stable_sort(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::vector<int>> ordered;
  for (const auto& [bytes, u] : sizes) ordered.push_back(std::move(units[u]));
  return ordered;
}

// One unit as a worker reads it: "i/n", where the file was found, the path; an empty field ends it.
std::string UnitRecord(Form1& form, const std::vector<int>& unit) {
  const std::string files = std::to_string(form.ListView1.count());
  std::string record;
  for (const int i : unit) {
    const std::string& pdf = form.ListView1.itemText(i);
    for (const std::string& field : {std::to_string(i) + "/" + files, form.fileList.FoundIn(pdf), pdf})
      record += field + '\0';
  }
  return record + '\0';
}

constexpr const char* kWorkerReady = "ready";

// The list converted in the watched run of the window's models, the terminal told as it goes.
// `number` gives a listed file's place in the whole run ("3/50").
bool ConvertListed(Console& console, Form1& form, RunReport& report, const CommandLine& line,
                   const std::function<std::pair<int, int>(int)>& number) {
  std::map<std::string, int> pagesWritten;
  std::set<std::string> skipped;
  bool noted = false;    // the file at hand was said to have nothing to do
  std::string current;  // the file at hand, whose line a stop writes
  int file = 0, files = 0;
  auto status = [&](const std::string& text) {
    if (!line.worker) console.status(text);  // a worker's terminal belongs to its run
  };
  form.conversion.watcher.fileStarted = [&](int i, int, const std::string& pdf) {
    std::tie(file, files) = number(i);
    pagesWritten.emplace(pdf, 0);
    current = pdf;
    noted = false;
    report.started(pdf);
    console.line(std::to_string(file) + "/" + std::to_string(files) + " " + FileNameOnly(pdf), false);
    status(Bar(file, files, pdf, 0));
  };
  form.conversion.watcher.pageWritten = [&](const std::string& pdf, const std::string& bmp, int held) {
    const int pages = pagesWritten[pdf] += held;
    report.written(bmp, held);
    console.line(std::to_string(file) + "/" + std::to_string(files) + " " + FileNameOnly(pdf) + ": " + FileNameOnly(bmp),
                 false);
    status(Bar(file, files, pdf, pages));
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
    if (console.said("Could not create JPG on " + pdf)) report.failed("Could not create JPG on " + pdf);
    if (console.said(pdf + ": not a regular file")) report.failed("not a regular file");
    report.finished(pdf, outcome);
  };
  console.whenStopped([&] {
    if (!current.empty()) report.finished(current, ConvertRun::Outcome::Stopped);
  });
  form.PushButton2.click();
  console.whenStopped(nullptr);
  status({});

  bool failed = false;
  for (const auto& [pdf, pages] : pagesWritten) {
    if (pages > 0 || skipped.contains(pdf)) continue;
    failed = true;
    if (!console.said("Could not create JPG on " + pdf) && !console.said(pdf + ": not a regular file"))
      console.line(pdf + ": no page was written", true);
  }
  return !failed;
}

// A worker: converts each unit it reads on its standard input as a run of its own, numbered
// as in the whole run, and says "ready" for the next one.
bool ServeAsWorker(Console& console, Form1& form, RunReport& report, const CommandLine& line) {
  console.holdBack("Done.");
  bool all = true;
  for (;;) {
    form.ListView1.clear();
    std::vector<std::pair<int, int>> numbers;
    for (;;) {
      const std::optional<std::string> place = console.input('\0');
      if (!place) return all;
      if (place->empty()) break;
      const std::optional<std::string> foundIn = console.input('\0'), pdf = console.input('\0');
      if (!foundIn || !pdf) return all;
      const std::size_t slash = place->find('/');
      numbers.emplace_back(std::atoi(place->c_str()), std::atoi(place->c_str() + slash + 1));
      form.fileList.Append(*pdf, foundIn->empty() ? std::nullopt : std::optional<std::string>(*foundIn));
    }
    if (!ConvertListed(console, form, report, line, [&](int i) { return numbers.at(static_cast<std::size_t>(i - 1)); }))
      all = false;
    console.output(std::string(kWorkerReady) + "\n");
  }
}

// The list spread over workers, a unit at a time each; their report lines become this run's.
bool ConvertInWorkers(Console& console, Form1& form, RunReport& report, const CommandLine& line, Workers& workers,
                      const std::vector<std::vector<int>>& units, int jobs) {
  std::vector<std::string> args = line.args;
  args.insert(args.begin(), "--worker");
  std::size_t nextUnit = 0;
  bool all = true, stopping = false;
  // The documents given to each worker that it has not told about yet, in the order it takes them.
  std::map<int, std::deque<int>> atHand;
  auto feed = [&](int worker) {
    if (nextUnit < units.size()) {
      const std::vector<int>& unit = units[nextUnit++];
      atHand[worker].assign(unit.begin(), unit.end());
      workers.send(worker, UnitRecord(form, unit));
    } else {
      workers.close(worker);
    }
  };
  // A worker that was killed or crashed told nothing of the documents it had: each failed.
  auto lose = [&](int worker, int status) {
    const std::string why = "its worker ended with status " + std::to_string(status) + " before it was done";
    for (const int i : atHand[worker]) {
      const std::string& pdf = form.ListView1.itemText(i);
      console.line(pdf + ": " + why, true);
      report.lost(pdf, why);
    }
  };
  for (int j = 0; j < jobs; ++j) {
    const std::optional<int> worker = workers.start(args);
    if (!worker) {
      console.line("rastelle-studio: a worker could not be started", true);
      all = false;
      break;
    }
    if (line.passwordFile) workers.send(*worker, form.conversion.password + "\n");
    feed(*worker);
  }
  auto relay = [&](const Workers::Event& event) {
    if (event.ended) {
      if (event.status != 0) all = false;
      if (event.status > kExitUsage && !stopping) {  // killed, or crashed: its documents at hand have no line
        console.line("rastelle-studio: a worker ended with status " + std::to_string(event.status) +
                         "; --existing skip finishes what it left",
                     true);
        lose(event.worker, event.status);
      }
      atHand.erase(event.worker);
    } else if (event.line == kWorkerReady) {
      feed(event.worker);
    } else {
      std::deque<int>& left = atHand[event.worker];
      if (RunTotals::IsTally(event.line) && !left.empty()) left.pop_front();
      report.relay(event.line);
    }
  };
  // What the workers said and have not been heard yet.
  auto relayWaiting = [&] {
    while (const std::optional<Workers::Event> event = workers.next(std::chrono::milliseconds(0))) relay(*event);
  };
  console.whenStopped([&] {
    stopping = true;
    workers.stopAll(std::chrono::milliseconds(900));
    relayWaiting();
  });
  while (workers.running() > 0 || nextUnit < units.size()) {
    if (workers.running() == 0) {  // none could start, or all ended before their work did
      console.whenStopped(nullptr);
      console.line("rastelle-studio: the workers ended before every file was converted", true);
      return false;
    }
    if (const std::optional<Workers::Event> event = workers.next(std::chrono::milliseconds(50))) relay(*event);
    console.doEvents();
  }
  relayWaiting();
  console.whenStopped(nullptr);
  console.line("Done.", false);
  return all;
}

}  // namespace

int RunConvertCommand(Context& ctx, Console& console, const CommandLine& line, Workers* workers) {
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
    report.emplace(ctx, console, "-", true);
    reporting = &*report;
    const bool all = ServeAsWorker(console, form, *report, line);
    return !all || reports > 0 || console.complaints() > 0 ? kExitFailed : kExitConverted;
  }
  WarnOfUnreadOptions(console, line, form.conversion);
  std::vector<std::string> documents;
  bool failed = !AddInputs(ctx, form, console, line, documents);
  if (line.report)
    if (const std::string refused = ReportRefusal(ctx.sys.files, *line.report, documents); !refused.empty()) {
      console.line("rastelle-studio: the report " + *line.report + " " + refused, true);
      return kExitUsage;
    }
  if (line.shard) {
    WarnOfOneGroup(console, form, NameGroupsOf(form, true), "into one slice");
    KeepShard(form, *line.shard);
  }
  const bool nothing = form.ListView1.count() == 0;
  if (!nothing)
    if (const std::string refused = form.conversion.RefusedChoices(); !refused.empty()) {
      console.line("rastelle-studio: " + refused, true);
      return kExitUsage;
    }
  // Made also by a run with nothing to convert: whoever reads the report finds it.
  try {
    report.emplace(ctx, console, line.report);
  } catch (const Failure& f) {
    console.line("rastelle-studio: the report " + *line.report + " cannot be written: " + f.description, true);
    return kExitUsage;
  }
  reporting = &*report;
  if (nothing) {
    // A slice may hold nothing of inputs that hold documents.
    if (line.shard && !failed) console.line(RunTotals{}.summary(0), false);
    return failed || !line.shard ? kExitFailed : kExitConverted;
  }

  const std::vector<int> nameGroups = NameGroupsOf(form, false);
  const std::vector<std::vector<int>> groups = Units(nameGroups);
  const int jobs = workers ? JobsFor(console, line, *workers, static_cast<int>(groups.size())) : 1;
  if (!line.shard && workers && line.jobs.value_or(workers->usableCores()) > 1)
    WarnOfOneGroup(console, form, nameGroups, "one after another");
  const int files = form.ListView1.count();
  const bool all = jobs > 1 ? ConvertInWorkers(console, form, *report, line, *workers,
                                               LargestFirst(ctx, form, Batched(groups, files, jobs)), jobs)
                            : ConvertListed(console, form, *report, line, [&](int i) { return std::pair(i, files); });
  if (!all) failed = true;
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - began;
  console.line(report->totals().summary(seconds.count()), false);
  return failed || reports > 0 || console.complaints() > 0 ? kExitFailed : kExitConverted;
}

}  // namespace rastelle
