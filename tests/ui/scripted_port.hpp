#pragma once
// A file-actions port that answers from a script and records what the flows showed: the tests of
// the file commands and of the recovery offer run without a display.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "ui/controllers/file_actions.hpp"

namespace file_actions_test {

struct Asked {
  std::string title;
  std::string message;
  std::vector<std::string> answers;
  std::optional<std::string> default_answer;
};

class ScriptedPort : public ui::file_actions::Port {
 public:
  // Answers of the questions, file dialogs and language questions, taken in order. A call without a
  // scripted answer fails the test and cancels.
  std::deque<std::optional<std::string>> answers;
  std::deque<std::string> saves;
  std::deque<std::string> opens;
  std::deque<std::optional<std::string>> languages;
  std::deque<std::optional<bool>> downloads;
  // Answers the import preview (a failure when unset).
  std::function<std::optional<core::base_file::ImportPlan>(const core::base_file::ImportPlan&, const std::string&,
                                                           const ui::dialogs::base_file::Replan&,
                                                           const std::optional<std::string>&)>
      preview;

  std::vector<Asked> asked;
  std::vector<std::pair<std::string, std::string>> informed;  // (title, message)
  std::vector<ui::file_actions::FileRequest> save_requests;
  std::vector<ui::file_actions::FileRequest> open_requests;
  std::vector<std::pair<std::string, std::string>> toasts;  // (text, level)
  int language_questions = 0;
  std::vector<bool> download_questions;  // can_include of each
  std::vector<std::pair<std::string, std::optional<std::string>>> previews;  // (file name, first tab)
  std::vector<std::pair<int, std::function<void()>>> timers;

  std::optional<std::string> ask(const std::string& title, const std::string& message,
                                 const std::vector<ui::file_actions::Button>& buttons,
                                 const std::optional<std::string>& default_answer) override {
    Asked a{title, message, {}, default_answer};
    for (const auto& b : buttons) a.answers.push_back(b.answer);
    asked.push_back(a);
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << title;
      return std::nullopt;
    }
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void inform(const std::string& title, const std::string& message, const std::string&) override {
    informed.emplace_back(title, message);
  }
  std::string ask_open(const ui::file_actions::FileRequest& request) override {
    open_requests.push_back(request);
    return next(opens, "open dialog");
  }
  std::string ask_save(const ui::file_actions::FileRequest& request) override {
    save_requests.push_back(request);
    return next(saves, "save dialog");
  }
  void toast(const std::string& text, std::string_view level) override { toasts.emplace_back(text, std::string(level)); }
  std::optional<std::string> ask_language(const std::string&) override {
    ++language_questions;
    if (languages.empty()) {
      ADD_FAILURE() << "unexpected language question";
      return std::nullopt;
    }
    auto answer = languages.front();
    languages.pop_front();
    return answer;
  }

  std::optional<bool> ask_download(bool can_include) override {
    download_questions.push_back(can_include);
    if (downloads.empty()) {
      ADD_FAILURE() << "unexpected download question";
      return std::nullopt;
    }
    auto answer = downloads.front();
    downloads.pop_front();
    return answer;
  }
  std::optional<core::base_file::ImportPlan> ask_import(const core::base_file::ImportPlan& plan,
                                                        const std::string& file_name,
                                                        const ui::dialogs::base_file::Replan& replan,
                                                        const std::optional<std::string>& first) override {
    previews.emplace_back(file_name, first);
    if (!preview) {
      ADD_FAILURE() << "unexpected import preview";
      return std::nullopt;
    }
    return preview(plan, file_name, replan, first);
  }
  void after(int ms, std::function<void()> fn) override { timers.emplace_back(ms, std::move(fn)); }
  // How many holds of the input are not let go yet.
  std::shared_ptr<int> holds = std::make_shared<int>(0);
  std::shared_ptr<void> hold_input() override {
    ++*holds;
    return std::shared_ptr<void>(nullptr, [holds = holds](void*) { --*holds; });
  }
  // Runs the timers due, and those they set, until `done` holds; false when it still does not
  // after a few seconds.
  bool run_timers_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      auto due = std::move(timers);
      timers.clear();
      for (auto& [ms, fn] : due) fn();
      if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Nothing was shown at all.
  bool silent() const {
    return asked.empty() && informed.empty() && save_requests.empty() && open_requests.empty() && toasts.empty() &&
           language_questions == 0 && download_questions.empty() && previews.empty();
  }

 private:
  static std::string next(std::deque<std::string>& queue, const char* what) {
    if (queue.empty()) {
      ADD_FAILURE() << "unexpected " << what;
      return "";
    }
    std::string value = queue.front();
    queue.pop_front();
    return value;
  }
};

}  // namespace file_actions_test
