// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drawings that the test answers, one at a time, and that record what was asked and dropped.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/PreviewDrawings.h"

namespace rastelle::test {

class FakeDrawings : public PreviewDrawings {
 public:
  struct Asked {
    PageDrawingRequest request;  // a drawing's
    std::string counted;         // a count's document
    std::string password;        // a count's password
    Drawn drawn;
    Counted count;
    Measured measured;
    bool dropped = false;
    bool answered = false;
    bool going() const { return !dropped && !answered; }
  };

  std::unique_ptr<PendingDrawing> draw(const PageDrawingRequest& request, Drawn done) override {
    return Track(drawings, [&](Asked& a) { a.request = request, a.drawn = std::move(done); });
  }
  std::unique_ptr<PendingDrawing> count(const std::string& pdf, const std::string& password, Counted done) override {
    return Track(counts, [&](Asked& a) { a.counted = pdf, a.password = password, a.count = std::move(done); });
  }
  std::unique_ptr<PendingDrawing> measure(const PageDrawingRequest& request, Measured done) override {
    return Track(measures, [&](Asked& a) { a.request = request, a.measured = std::move(done); });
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
  // Answers the measurement going on (the last asked) with those bytes.
  void answerMeasure(std::uint64_t bytes) {
    for (auto it = measures.rbegin(); it != measures.rend(); ++it)
      if ((*it)->going()) {
        (*it)->answered = true;
        const Measured done = (*it)->measured;
        done(bytes, {});
        return;
      }
    ADD_FAILURE() << "no measurement is going on";
  }
  int going() const {
    int n = 0;
    for (const auto& a : drawings) n += a->going();
    for (const auto& a : counts) n += a->going();
    return n;
  }

  std::vector<std::shared_ptr<Asked>> drawings, counts, measures;  // going() counts no measurement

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
  // Records what is asked, as `fill` says, in `asks`.
  template <class Fill>
  static std::unique_ptr<PendingDrawing> Track(std::vector<std::shared_ptr<Asked>>& asks, Fill fill) {
    asks.push_back(std::make_shared<Asked>());
    fill(*asks.back());
    return std::make_unique<Handle>(asks.back());
  }
  static void Answer(Asked& asked, const PageDrawing& d) {
    asked.answered = true;
    const Drawn done = asked.drawn;
    done(d);
  }
};

}  // namespace rastelle::test
