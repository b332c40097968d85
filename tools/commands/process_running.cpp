// pelantro-dev process-running PID: whether the process with that id still runs (true or false).
#include <charconv>

#include "core/project/recovery.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

int run(const dev::Args& args) {
  const dev::Options opts(args);
  const std::string& text = opts.arg(0, "PID");
  long long pid = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), pid);
  if (ec != std::errc() || end != text.data() + text.size()) throw dev::UsageError("PID must be an integer: " + text);
  dev::print_json(core::recovery::process_running(pid));
  return 0;
}

dev::Registrar reg{"process-running", "process-running PID", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
