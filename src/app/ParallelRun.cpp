// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ParallelRun.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <optional>

#include "app/ConvertCommand.h"
#include "app/WatchedRun.h"
#include "base/Conversions.h"
#include "platform/Files.h"
#include "support/PathHelpers.h"

namespace rastelle {

namespace {

// One unit as a worker reads it: "i/n", where the file was found, the path; an empty field ends it.
std::string UnitRecord(Form1& form, const std::vector<int>& unit) {
  const std::string files = std::to_string(form.pdfList.count());
  std::string record;
  for (const int i : unit) {
    const std::string& pdf = form.pdfList.itemText(i);
    for (const std::string& field : {std::to_string(i) + "/" + files, form.fileList.FoundIn(pdf), pdf})
      record += field + '\0';
  }
  return record + '\0';
}

constexpr const char* kWorkerReady = "ready";

}  // namespace

// The documents of the slice `shard` asks for. A document's slice follows from the names its
// pages may take, so that documents whose pages may meet are in one slice, named there as one
// run names them; the key leaves out where the output folder lies, so every machine agrees.
void KeepShard(Form1& form, const std::vector<std::string>& keys, const Shard& shard) {
  for (int i = form.pdfList.count(); i >= 1; --i)
    if (ShardOf(keys[static_cast<std::size_t>(i) - 1], shard.count) != shard.index) form.pdfList.removeItem(i);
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
  const std::string first = form.pdfList.itemText(together.front()), second = form.pdfList.itemText(together[1]);
  const bool sameStem = NameStem(first) == NameStem(second);
  const std::string apart = sameStem && form.intoOutputFolder.value()
                                ? "--mirror gives each folder's documents a folder of their own"
                                : "--name '{name}_{page}' gives each document names of its own";
  console.line("rastelle-studio: warning: the pages of " + std::to_string(together.size()) + " of the " +
                   std::to_string(files) + " documents (such as " + FileNameOnly(first) + " and " +
                   FileNameOnly(second) + ") may take each other's names, so they go " + what + "; " + apart,
               true);
}

std::vector<std::string> NamesKeysOf(Form1& form, bool anywhere) {
  std::vector<std::string> keys;
  for (int i = 1; i <= form.pdfList.count(); ++i)
    keys.push_back(form.conversion.NamesKey(form.pdfList.itemText(i), anywhere));
  return keys;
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
    for (const int i : units[u]) bytes += ctx.sys.files.size(form.pdfList.itemText(i));
    sizes.emplace_back(bytes, u);
  }
  std::stable_sort(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::vector<int>> ordered;
  for (const auto& [bytes, u] : sizes) ordered.push_back(std::move(units[u]));
  return ordered;
}

// A worker: converts each unit it reads on its standard input as a run of its own, numbered
// as in the whole run, and says "ready" for the next one.
bool ServeAsWorker(Console& console, Form1& form, RunReport& report, const CommandLine& line) {
  console.holdBack("Done.");
  bool all = true;
  for (;;) {
    form.pdfList.clear();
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
      const std::string& pdf = form.pdfList.itemText(i);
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
  return all;
}

}  // namespace rastelle
