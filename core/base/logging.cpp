/*
 * Hands out named loggers that all feed one distributing sink, which passes each line on to
 * standard error and to the captures alive at the time. A process-wide registry holds that sink,
 * the loggers by name and the current threshold. A capture adds its own sink on construction and
 * removes it on destruction, sharing the collected records with it.
 */
#include "core/base/logging.hpp"

#include <map>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

namespace core::logging {

// Owned jointly by a Capture and its sink; the mutex guards `records` between logging threads and
// readers.
struct Capture::State {
  mutable std::mutex mutex;
  std::vector<Record> records;
};

namespace {

// The base class's mutex serialises writers only. Readers go straight to the state, hence the
// second lock on its mutex.
class CaptureSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit CaptureSink(std::shared_ptr<Capture::State> state) : state_(std::move(state)) {}

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    Record r;
    // The message holds views of the caller's text, so name and payload are copied to outlive the
    // call.
    r.logger.assign(msg.logger_name.data(), msg.logger_name.size());
    r.level = msg.level;
    r.message.assign(msg.payload.data(), msg.payload.size());
    std::lock_guard lock(state_->mutex);
    state_->records.push_back(std::move(r));
  }
  void flush_() override {}

 private:
  std::shared_ptr<Capture::State> state_;
};

// The level as the log line shows it: DEBUG, INFO, WARNING, ERROR, CRITICAL.
class LevelName final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
    const std::string_view name = level_name(msg.level);
    dest.append(name.data(), name.data() + name.size());
  }
  std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelName>(); }
};

// `mutex` guards `loggers` and `level`; the two sinks do their own locking. std::less<> lets the
// map be searched by string_view without building a string.
struct Registry {
  std::mutex mutex;
  std::shared_ptr<spdlog::sinks::dist_sink_mt> dist = std::make_shared<spdlog::sinks::dist_sink_mt>();
  std::shared_ptr<spdlog::sinks::stderr_sink_mt> err = std::make_shared<spdlog::sinks::stderr_sink_mt>();
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
  spdlog::level::level_enum level = spdlog::level::info;

  Registry() {
    err->set_formatter(line_formatter());
    dist->add_sink(err);
  }
};

Registry& registry() {
  static Registry* r = new Registry();  // never destroyed: background threads may log at exit
  return *r;
}

}  // namespace

std::string_view level_name(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::trace: return "TRACE";
    case spdlog::level::debug: return "DEBUG";
    case spdlog::level::info: return "INFO";
    case spdlog::level::warn: return "WARNING";
    case spdlog::level::err: return "ERROR";
    case spdlog::level::critical: return "CRITICAL";
    default: return "NOTSET";
  }
}

std::unique_ptr<spdlog::formatter> line_formatter() {
  // The '*' flag is added before the pattern is set, because setting the pattern compiles it with
  // the flags known by then.
  auto f = std::make_unique<spdlog::pattern_formatter>();
  // Local time stamp with milliseconds after a comma, level, logger name, message.
  f->add_flag<LevelName>('*').set_pattern("%Y-%m-%d %H:%M:%S,%e %* %n: %v");
  return f;
}

// The lock spans both search and insertion, so two threads asking for the same new name receive
// one logger.
std::shared_ptr<spdlog::logger> get(std::string_view name) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.loggers.find(name);
  if (it != r.loggers.end()) return it->second;
  auto logger = std::make_shared<spdlog::logger>(std::string(name), r.dist);
  logger->set_level(r.level);
  r.loggers.emplace(std::string(name), logger);
  return logger;
}

void set_level(spdlog::level::level_enum level) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.level = level;
  // Still under the lock: a logger made at the same moment is either in the map already or picks
  // up the new `level`.
  for (auto& [_, logger] : r.loggers) logger->set_level(level);
}

// Switches the sink, not the loggers, so captures go on receiving lines. Back at trace, the sink
// lets through whatever the loggers' own threshold admits.
void set_stderr_enabled(bool enabled) {
  Registry& r = registry();
  r.err->set_level(enabled ? spdlog::level::trace : spdlog::level::off);
}

// Lines below a logger's threshold are dropped before any sink, so they are not captured either.
Capture::Capture() : state_(std::make_shared<State>()) {
  sink_ = std::make_shared<CaptureSink>(state_);
  registry().dist->add_sink(sink_);
}

Capture::~Capture() { registry().dist->remove_sink(sink_); }

// Returns a copy made under the lock, which later logging or clear() does not change.
std::vector<Record> Capture::records() const {
  std::lock_guard lock(state_->mutex);
  return state_->records;
}

// An empty `text` matches every message.
int Capture::count(std::string_view text, std::string_view logger) const {
  std::lock_guard lock(state_->mutex);
  int n = 0;
  for (const auto& r : state_->records)
    if (r.message.find(text) != std::string::npos && (logger.empty() || r.logger == logger)) ++n;
  return n;
}

void Capture::clear() {
  std::lock_guard lock(state_->mutex);
  state_->records.clear();
}

}  // namespace core::logging
