/*
 * Formats one message for each of five levels by calling the formatter directly, with no logger or
 * sink involved, and matches the whole line.
 */
#include "core/base/logging.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace logging_test {

TEST(Logging, LinesShowStampLevelNameLoggerAndMessage) {
  const auto formatter = core::logging::line_formatter();
  struct Case { spdlog::level::level_enum level; const char* name; };
  const Case cases[] = {{spdlog::level::debug, "DEBUG"},   {spdlog::level::info, "INFO"},
                        {spdlog::level::warn, "WARNING"},  {spdlog::level::err, "ERROR"},
                        {spdlog::level::critical, "CRITICAL"}};
  for (const auto& c : cases) {
    spdlog::details::log_msg msg("core.i18n", c.level, "Missing i18n key: a.b");
    spdlog::memory_buf_t buf;
    formatter->format(msg, buf);
    const std::string line(buf.data(), buf.size());
    // The time varies, so its shape alone is matched. The line must end in a newline, with or
    // without a carriage return before it.
    const std::regex form(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3} )" + std::string(c.name) +
                          R"( core\.i18n: Missing i18n key: a\.b\r?\n)");
    EXPECT_TRUE(std::regex_match(line, form)) << line;
  }
}

}  // namespace logging_test
