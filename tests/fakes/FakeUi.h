#pragma once
// A Ui that answers from a script and records every box. A box the test did not expect
// fails the test.

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <thread>
#include <string>
#include <vector>

#include "platform/Ui.h"

namespace rastelle::test {

struct Box {
  std::string text;
  MsgButtons buttons;
  MsgIcon icon;
  std::string title;
};

class FakeUi : public Ui {
 public:
  ~FakeUi() override {
    for (const auto& e : expected_) ADD_FAILURE() << "expected box never shown: " << e.text;
    for (const auto& f : folders_) ADD_FAILURE() << "expected folder picker never shown, answer " << f;
  }

  // The next box must carry exactly this text; it is answered with `answer`.
  void expectBox(std::string text, MsgResult answer = MsgResult::OK) {
    expected_.push_back({std::move(text), answer});
  }
  // The next folder picker answers this (the empty text: cancel).
  void answerFolder(std::string folder) { folders_.push_back(std::move(folder)); }

  MsgResult messageBox(const std::string& text, MsgButtons buttons, MsgIcon icon, const std::string& title) override {
    boxes.push_back({text, buttons, icon, title});
    if (expected_.empty()) {
      ADD_FAILURE() << "unexpected box: " << text;
      return MsgResult::OK;
    }
    auto e = expected_.front();
    expected_.pop_front();
    EXPECT_EQ(e.text, text);
    return e.answer;
  }
  std::string inputBox(const std::string& prompt, const std::string&, const std::string&) override {
    ADD_FAILURE() << "unexpected input box: " << prompt;
    return {};
  }
  std::string pickFolder(const std::string& prompt, const std::string& startFolder) override {
    pickerStarts.push_back(startFolder);
    if (folders_.empty()) {
      ADD_FAILURE() << "unexpected folder picker: " << prompt;
      return {};
    }
    auto answer = folders_.front();
    folders_.pop_front();
    return answer;
  }
  void doEvents() override { ++eventPumps; }
  void sleepMs(int ms) override {
    sleptMs += ms;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  ScreenPoint cursorPos() override { return cursor; }

  std::vector<Box> boxes;
  std::vector<std::string> pickerStarts;
  int eventPumps = 0;
  long sleptMs = 0;
  ScreenPoint cursor;

 private:
  struct Expected {
    std::string text;
    MsgResult answer;
  };
  std::deque<Expected> expected_;
  std::deque<std::string> folders_;
};

}  // namespace rastelle::test
