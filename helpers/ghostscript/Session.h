// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A Ghostscript that has started up once and renders document after document: starting
// Ghostscript costs more than rendering a page of text, so short documents are rendered
// by one that is already waiting. Each document runs under save and restore, and its
// pages keep the numbers the session's page count gives them.

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ghostscript/GhostscriptJob.h"

namespace rastelle::ps {

class Session {
 public:
  ~Session();
  // Starts Ghostscript with the job's options, its pages going into `folder` (an empty
  // folder, removed when the session ends), allowed to read exactly the `readable` documents.
  static std::unique_ptr<Session> Start(const Job& job, const std::string& folder, const std::vector<std::string>& readable);

  // Whether it renders what the job asks for, within the job's limits.
  bool serves(const Job& job) const { return alive() && job.args == job_.args && job.limits == job_.limits; }
  bool alive() const { return pid_ > 0; }
  bool mayRead(const std::string& input) const;
  int documents() const { return documents_; }

  struct Result {
    bool ok = false;                  // every page rendered, none failed
    bool late = false;                // stopped at the deadline
    // In page order: in the session's folder; of a document that failed, moved to the
    // folder given, whole or not, as far as they go.
    std::vector<std::string> pages;
    std::string out, err;             // what Ghostscript printed, the page marks among it
  };
  // Renders one document; the session is ended when it fails, is late or is cancelled, once
  // the document's pages are moved to `keepIn`. Every word Ghostscript printed before it
  // ended is in the result.
  Result run(const std::string& input, const std::string& keepIn, std::chrono::steady_clock::time_point deadline,
             Cancel& cancel);
  const PageMarks& marks() const { return marks_; }
  void end();

 private:
  Session() = default;
  std::string errorsSince();

  Job job_;
  std::string folder_;
  OutputPattern pages_;
  std::vector<std::string> readable_;
  std::string marker_;
  PageMarks marks_;
  int pagesBefore_ = 0;  // the session's page count before the document at hand
  pid_t pid_ = -1;
  int input_ = -1, output_ = -1, errors_ = -1;
  long errorsRead_ = 0;
  std::string pending_;  // output read past the last whole line
  int documents_ = 0;
};

}  // namespace rastelle::ps
