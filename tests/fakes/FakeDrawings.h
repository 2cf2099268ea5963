// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drawings that the test answers, one at a time, and that record what was asked and dropped.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/PageDrawings.h"

namespace rastelle::test {

class FakeDrawings : public PageDrawings {
 public:
  struct Asked {
    PageDrawingRequest request;  // a drawing's
    std::string counted;         // a count's document
    Drawn drawn;
    Counted count;
    bool dropped = false;
    bool answered = false;
    bool going() const { return !dropped && !answered; }
  };

  std::unique_ptr<PendingDrawing> draw(const PageDrawingRequest& request, Drawn done) override {
    auto asked = std::make_shared<Asked>();
    asked->request = request;
    asked->drawn = std::move(done);
    drawings.push_back(asked);
    return std::make_unique<Handle>(asked);
  }
  std::unique_ptr<PendingDrawing> count(const std::string& pdf, Counted done) override {
    auto asked = std::make_shared<Asked>();
    asked->counted = pdf;
    asked->count = std::move(done);
    counts.push_back(asked);
    return std::make_unique<Handle>(asked);
  }

  // The drawing going on (the last asked); fails the test when none is.
  Asked* drawing() {
    for (auto it = drawings.rbegin(); it != drawings.rend(); ++it)
      if ((*it)->going()) return it->get();
    ADD_FAILURE() << "no drawing is going on";
    return nullptr;
  }
  // Answers the drawing going on with a picture of that many pixels, and those bytes.
  void answerDrawing(int width, int height, std::uint64_t bytes = 1000, int pages = 0) {
    Asked* asked = drawing();
    if (!asked) return;
    PageDrawing d;
    auto page = std::make_shared<Bitmap>();
    page->width = width;
    page->height = height;
    d.picture = page;
    d.outputWidth = width * 2;
    d.outputHeight = height * 2;
    d.outputBytes = bytes;
    d.pages = pages;
    Answer(*asked, d);
  }
  void failDrawing(const std::string& why) {
    if (Asked* asked = drawing()) {
      PageDrawing d;
      d.failure = why;
      Answer(*asked, d);
    }
  }
  // Answers the oldest count going on.
  std::string answerCount(int pages, const std::string& failure = {}) {
    for (auto& asked : counts)
      if (asked->going()) {
        asked->answered = true;
        const std::string pdf = asked->counted;
        const Counted done = asked->count;  // the answer may drop the count that called it
        done(pages, failure);
        return pdf;
      }
    ADD_FAILURE() << "no count is going on";
    return {};
  }
  int going() const {
    int n = 0;
    for (const auto& a : drawings) n += a->going();
    for (const auto& a : counts) n += a->going();
    return n;
  }

  std::vector<std::shared_ptr<Asked>> drawings, counts;

 private:
  class Handle : public PendingDrawing {
   public:
    explicit Handle(std::shared_ptr<Asked> asked) : asked_(std::move(asked)) {}
    ~Handle() override {
      if (!asked_->answered) asked_->dropped = true;
    }

   private:
    std::shared_ptr<Asked> asked_;
  };
  static void Answer(Asked& asked, const PageDrawing& d) {
    asked.answered = true;
    const Drawn done = asked.drawn;
    done(d);
  }
};

}  // namespace rastelle::test
