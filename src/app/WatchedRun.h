// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The list converted in the window's models with no window: the terminal told as it goes, each
// document's report line written as it ends.

#include <functional>
#include <utility>

#include "app/CommandLine.h"
#include "app/Form1.h"
#include "app/RunReport.h"
#include "platform/Console.h"

namespace rastelle {

// `number` gives a listed file's place in the whole run ("3/50"); `beforeLine`, when given, is
// told of each document that ends, before its report line is written. False when a document
// failed.
bool ConvertListed(Console& console, Form1& form, RunReport& report, const CommandLine& line,
                   const std::function<std::pair<int, int>(int)>& number,
                   const std::function<void(const std::string& pdf)>& beforeLine = {});

}  // namespace rastelle
