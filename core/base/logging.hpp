#pragma once
// Named loggers writing to standard error, and a capture for tests.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/formatter.h>
#include <spdlog/sinks/sink.h>
#include <spdlog/spdlog.h>

namespace core::logging {

// The logger of a module ("core.i18n", "ui.solver_controller", "pelantro"); created on first use.
// Every logger writes through one shared sink, so a level or a capture applies to all of them.
std::shared_ptr<spdlog::logger> get(std::string_view name);

// Sets the threshold of every logger (existing and future). The program starts at info.
void set_level(spdlog::level::level_enum level);

// The line format of the standard-error output: "2026-11-02 14:03:05,123 WARNING core.i18n: text".
std::unique_ptr<spdlog::formatter> line_formatter();
std::string_view level_name(spdlog::level::level_enum level);

// Turns the standard-error output on or off (tests that provoke warnings may silence it).
void set_stderr_enabled(bool enabled);

struct Record {
  std::string logger;
  spdlog::level::level_enum level = spdlog::level::info;
  std::string message;
};

// Collects every line logged while it lives (on any thread).
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::vector<Record> records() const;
  // Number of records whose message contains `text` (and, when given, whose logger is `logger`).
  int count(std::string_view text, std::string_view logger = {}) const;
  void clear();

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::shared_ptr<spdlog::sinks::sink> sink_;
};

}  // namespace core::logging
