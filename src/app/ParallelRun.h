// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Documents side by side and in slices: which documents must go together (their pages may take
// each other's names), how many jobs, the units handed to workers (copies of this program
// started with --worker) and what a worker does with them.

#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Form1.h"
#include "app/RunReport.h"
#include "base/Shard.h"
#include "platform/Console.h"
#include "platform/Workers.h"
#include "support/Context.h"

namespace rastelle {

// For each listed document, the key of the names its pages may take (ConvertRun::NamesKey).
std::vector<std::string> NamesKeysOf(Form1& form, bool anywhere);
// Keeps in the list only the documents of the slice `shard` asks for; `keys` as NamesKeysOf
// gives them anywhere.
void KeepShard(Form1& form, const std::vector<std::string>& keys, const Shard& shard);
// Says once when most documents must go one after another (`what`), and what keeps them apart.
void WarnOfOneGroup(Console& console, Form1& form, const std::vector<int>& groups, const std::string& what);
int JobsFor(Console& console, const CommandLine& line, Workers& workers, int units);
// The groups as lists of list positions (from 1), in list order.
std::vector<std::vector<int>> Units(const std::vector<int>& groups);
std::vector<std::vector<int>> Batched(const std::vector<std::vector<int>>& groups, int files, int jobs);
std::vector<std::vector<int>> LargestFirst(Context& ctx, Form1& form, std::vector<std::vector<int>> units);
// The worker's side: converts each unit it reads on its standard input; false when a document failed.
bool ServeAsWorker(Console& console, Form1& form, RunReport& report, const CommandLine& line);
// The run's side: the units spread over `jobs` workers; false when a document failed.
bool ConvertInWorkers(Console& console, Form1& form, RunReport& report, const CommandLine& line, Workers& workers,
                      const std::vector<std::vector<int>>& units, int jobs);

}  // namespace rastelle
