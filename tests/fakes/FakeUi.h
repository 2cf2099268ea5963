// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A Ui that answers from a script and records every box. A box the test did not expect
// fails the test.

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "base/Failure.h"
#include "platform/OutputOptionsView.h"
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
    for (const auto& i : inputs_) ADD_FAILURE() << "expected input box never shown, answer " << i;
    if (!passwords_.empty()) ADD_FAILURE() << passwords_.size() << " expected password prompts never shown";
    for (const auto& o : opens_) ADD_FAILURE() << "expected file dialog never shown, answer " << o.text;
  }

  // The next box must carry exactly this text; it is answered with `answer`.
  void expectBox(std::string text, MsgResult answer = MsgResult::OK) {
    expected_.push_back({std::move(text), answer});
  }
  // The next folder picker answers this (the empty text: cancel).
  void answerFolder(std::string folder) { folders_.push_back(std::move(folder)); }
  // The next input box answers this (the empty text: cancel).
  void answerInput(std::string answer) { inputs_.push_back(std::move(answer)); }
  // The next file dialog returns this text; failsWith: the dialog fails with that number instead.
  void answerOpen(std::string text, long failsWith = 0) { opens_.push_back({std::move(text), failsWith}); }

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
  std::string inputBox(const std::string& prompt, const std::string& title, const std::string& defaultAnswer) override {
    inputs.push_back({prompt, title, defaultAnswer});
    if (inputs_.empty()) {
      ADD_FAILURE() << "unexpected input box: " << prompt;
      return {};
    }
    auto answer = inputs_.front();
    inputs_.pop_front();
    return answer;
  }
  std::string showOpen(const OpenFileRequest& request) override {
    openRequests.push_back(request);
    if (opens_.empty()) {
      ADD_FAILURE() << "unexpected file dialog";
      return {};
    }
    auto answer = opens_.front();
    opens_.pop_front();
    if (answer.failsWith) throw Failure(answer.failsWith, "The buffer for the selected file names is too small");
    return answer.text;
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
  void doEvents() override {
    ++eventPumps;
    if (onDoEvents) onDoEvents();
  }
  void sleepMs(int ms) override {
    sleptMs += ms;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  ScreenPoint cursorPos() override { return cursor; }
  bool asksForPasswords() const override { return asksPasswords; }
  std::optional<std::string> askPassword(const std::string& text, const std::string& title) override {
    passwordPrompts.push_back(title + ": " + text);
    if (passwords_.empty()) {
      ADD_FAILURE() << "unexpected password prompt: " << text;
      return std::nullopt;
    }
    auto answer = passwords_.front();
    passwords_.pop_front();
    return answer;
  }
  // What the Output Options dialog does when it is shown; unset: it is not expected.
  std::function<bool(OutputOptionsPresenter&)> onOutputOptions;
  bool showOutputOptions(OutputOptionsPresenter& presenter) override {
    if (!onOutputOptions) {
      ADD_FAILURE() << "unexpected Output Options dialog";
      return false;
    }
    return onOutputOptions(presenter);
  }
  bool windowActive() const override { return active; }
  void notifyDesktop(const std::string& program, const std::string& summary, const std::string& body) override {
    notifications.push_back(program + ": " + summary + ": " + body);
  }
  // The next password prompt answers this (nothing: Skip).
  void answerPassword(std::optional<std::string> answer) { passwords_.push_back(std::move(answer)); }

  struct Input {
    std::string prompt, title, defaultAnswer;
  };
  std::vector<Box> boxes;
  std::vector<Input> inputs;
  std::vector<OpenFileRequest> openRequests;
  std::vector<std::string> pickerStarts;
  int eventPumps = 0;
  long sleptMs = 0;
  ScreenPoint cursor;
  bool asksPasswords = false;  // as a window does
  std::vector<std::string> passwordPrompts;  // "title: text" of each
  std::function<void()> onDoEvents;  // what the user does while the window handles events
  bool active = true;                // whether the user works in the window
  std::vector<std::string> notifications;  // "program: summary: body" of each desktop notification

 private:
  struct Expected {
    std::string text;
    MsgResult answer;
  };
  std::deque<Expected> expected_;
  std::deque<std::string> folders_;
  std::deque<std::string> inputs_;
  std::deque<std::optional<std::string>> passwords_;
  struct Open {
    std::string text;
    long failsWith;
  };
  std::deque<Open> opens_;
};

}  // namespace rastelle::test
