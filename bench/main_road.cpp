// The main road through the window on the large demo, step by step, as a user takes it: start,
// select the demo's card and open it, each School setup sub-tab, generate, the timetable by class,
// teacher and room, the Export tab, export everything, save. Run under xvfb-run:
//
//   xvfb-run -a -s "-screen 0 1920x1080x24 -dpi 96" ./build/bin/bench_main_road [--runs N]
//
// Each step is started through the window's own commands; the event loop is then served until the
// step is done. A repeating short timer measures how late the loop serves it: the longest gap
// between two of its ticks is the longest time the window went without repainting or answering
// input. For each step the program prints that stall and the step's whole time, the median of
// --runs runs (5 by default), each run in a fresh process with a fresh home folder.
//
// PELANTRO_ROAD_TRACE=1 prints to stderr, for each step, when it ran and when its longest stall
// began, and how many windows it (and its settle time) made and took down; with
// PELANTRO_ROAD_TRACE_WINDOWS=1 also the path of each window made.
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "core/i18n/language_switch.hpp"
#include "core/project/app_config.hpp"
#include "core/project/project.hpp"
#include "core/samples/demos.hpp"
#include "ui/controllers/file_actions.hpp"
#include "ui/controllers/solver_controller.hpp"
#include "ui/matrix/view_logic.hpp"
#include "ui/shell/app.hpp"
#include "ui/shell/startup.hpp"
#include "ui/shell/window_setup.hpp"
#include "ui/tk/interp.hpp"
#include "ui/views/dashboard/dashboard.hpp"
#include "ui/views/dashboard/dashboard_screen.hpp"
#include "ui/views/dashboard/demos_panel.hpp"
#include "ui/views/export/export.hpp"
#include "ui/views/export/export_controller.hpp"
#include "ui/views/export/export_screen.hpp"
#include "ui/views/export/export_summary.hpp"
#include "ui/views/host/navigation.hpp"
#include "ui/widgets/file_dialog.hpp"
#include "ui/widgets/message.hpp"

namespace {

namespace fs = std::filesystem;
namespace tk = ui::tk;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point from, Clock::time_point to = Clock::now()) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The loop's ticks: a timer that reschedules itself every TICK_MS and keeps the longest gap
// between two ticks since the last reset.
class StallMeter {
 public:
  static constexpr int TICK_MS = 2;

  explicit StallMeter(tk::Interp& interp) : interp_(interp) {}
  void start() {
    last_ = Clock::now();
    tick();
  }
  void reset() {
    last_ = Clock::now();
    worst_ = 0;
    worst_from_ = last_;
  }
  // The longest gap so far, the one still open counted too.
  double worst() const { return std::max(worst_, ms_since(last_)); }
  // When the longest gap began.
  Clock::time_point worst_from() const { return ms_since(last_) > worst_ ? last_ : worst_from_; }

 private:
  void tick() {
    const auto now = Clock::now();
    if (ms_since(last_, now) > worst_) {
      worst_ = ms_since(last_, now);
      worst_from_ = last_;
    }
    last_ = now;
    interp_.after(TICK_MS, [this] { tick(); });
  }
  tk::Interp& interp_;
  Clock::time_point last_{};
  Clock::time_point worst_from_{};
  double worst_ = 0;
};

struct Step {
  std::string name;
  double stall_ms = 0;
  double total_ms = 0;
  double cpu_ms = 0;  // the GUI thread's processor time over the step: steadier than wall time on a busy machine
};

double thread_cpu_ms() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Every window's path, for the trace of the windows a step made and took down.
std::vector<std::string> all_windows(tk::Interp& interp) {
  const std::string walk =
      "apply {{} {set out {}; set todo {.}; while {[llength $todo]} {set w [lindex $todo end];"
      " set todo [lrange $todo 0 end-1]; lappend out $w; foreach c [winfo children $w] {lappend todo $c}}; return $out}}";
  std::vector<std::string> out = interp.call({"eval", walk}).to_strings();
  std::sort(out.begin(), out.end());
  return out;
}

// Runs `action`, then serves the loop until `done` holds and the idle queue is empty, then a short
// settle time more, so that work the step left for later (idle slices, timers) is measured too.
Step run_step(tk::Interp& interp, StallMeter& meter, const std::string& name, const std::function<void()>& action,
              const std::function<bool()>& done = [] { return true; }, double timeout_ms = 120000) {
  constexpr double SETTLE_MS = 250;
  const bool trace = std::getenv("PELANTRO_ROAD_TRACE") != nullptr;
  const std::vector<std::string> windows_before = trace ? all_windows(interp) : std::vector<std::string>{};
  meter.reset();
  const auto begin = Clock::now();
  const double cpu_begin = thread_cpu_ms();
  action();
  while (!done() && ms_since(begin) < timeout_ms) interp.do_one_event(true);
  interp.update_idletasks();
  const double total = ms_since(begin);
  const double cpu = thread_cpu_ms() - cpu_begin;
  const auto settle = Clock::now();
  while (ms_since(settle) < SETTLE_MS) interp.do_one_event(true);
  if (!done()) std::fprintf(stderr, "step %s did not finish\n", name.c_str());
  if (trace) {
    const std::vector<std::string> windows_after = all_windows(interp);
    std::vector<std::string> made, gone;
    std::set_difference(windows_after.begin(), windows_after.end(), windows_before.begin(), windows_before.end(),
                        std::back_inserter(made));
    std::set_difference(windows_before.begin(), windows_before.end(), windows_after.begin(), windows_after.end(),
                        std::back_inserter(gone));
    std::fprintf(stderr, "windows\t%s\t%zu made\t%zu taken down\t%zu in all\n", name.c_str(), made.size(), gone.size(),
                 windows_after.size());
    if (std::getenv("PELANTRO_ROAD_TRACE_WINDOWS") != nullptr)
      for (const std::string& path : made) std::fprintf(stderr, "made\t%s\n", path.c_str());
    const auto ns = [](Clock::time_point at) {
      return static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count());
    };
    std::fprintf(stderr, "step\t%s\t%.9f\t%.9f\tlongest stall from %.9f\n", name.c_str(), ns(begin) / 1e9,
                 ns(begin) / 1e9 + total / 1e3, ns(meter.worst_from()) / 1e9);
  }
  return {name, meter.worst(), total, cpu};
}

void set_home(const fs::path& home) {
  fs::create_directories(home);
  ::setenv("HOME", home.c_str(), 1);
  for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
    ::setenv(var, (home / var).c_str(), 1);
  ::setenv("PELANTRO_DATA_DIR", (home / "data").c_str(), 1);
  ::unsetenv("APPDATA");
}

// One run of the road; prints one line per step: name, stall, total. `started` is the steady
// clock's count (ns) when the parent started this process, so that the start counts the process's
// own loading too.
int child(const fs::path& home, long long started) {
  const auto t0 = Clock::time_point(std::chrono::nanoseconds(started));
  set_home(home);
  ui::window_setup::prepare();
  core::language_switch::set_language(core::app_config::get("language").get<std::string>());
  auto demo_figures = std::make_unique<core::demos::FiguresReader>();
  demo_figures->request_all(core::i18n::current_language());
  tk::Interp::Settings settings;
  settings.show_root = false;
  tk::Interp interp(settings);
  interp.remove_shortcut_clashes();
  tk::Toplevel root = ui::window_setup::create_root(interp, "Pelantro");
  auto app = std::make_unique<ui::app::App>(root);
  app->window_state = ui::window_setup::show_maximized(root);
  ui::app::App* window = app.get();
  interp.after(ui::startup::OFFER_DELAY_MS, [window] { window->offer_recovery(); });
  window->read_demos_ahead(std::move(demo_figures));
  window->make_screens_ahead();
  root.wait_viewable(std::chrono::seconds(30));
  interp.update();
  std::vector<Step> steps;
  steps.push_back({"start to the first painted window", ms_since(t0), ms_since(t0), thread_cpu_ms()});

  // Every question gets its first answer; the summary before an export is accepted.
  ui::widgets::message::responder = [](const std::string&, const std::string&, const std::vector<std::string>& answers) {
    return answers.empty() ? std::optional<std::string>{} : std::optional<std::string>{answers.front()};
  };
  ui::views::export_summary::responder = [](const ui::views::export_summary::Summary&) { return true; };
  const fs::path saved = home / "road.pelantro.xlsx";
  ui::widgets::file_dialog::picker = [&](ui::widgets::file_dialog::Kind, const ui::widgets::file_dialog::Request&) {
    return saved.string();
  };

  StallMeter meter(interp);
  meter.start();
  steps.push_back(run_step(interp, meter, "settling after the start", [] {}));
  auto* dashboard = ui::views::dashboard_of(app->view("dashboard"));
  if (dashboard == nullptr) return 2;
  // Done once the card shows the demo's figures (read ahead since the start, or read now).
  steps.push_back(run_step(interp, meter, "select the large demo's card", [&] { dashboard->demos().select("large"); },
                           [&] { return dashboard->demos().tile_value("teachers").cget_str("-text") != core::i18n::t("format.empty"); }));
  steps.push_back(run_step(interp, meter, "open the large demo", [&] { dashboard->demos().open_selected(); },
                           [&] { return app->project.is_open(); }));
  for (const auto& [subtab, icon] : ui::views::navigation::SETUP_SUBTABS) {
    const std::string id(subtab);
    steps.push_back(run_step(interp, meter, "School setup: " + id, [&] {
      app->select_tab(std::string(ui::views::navigation::SCHOOL_SETUP));
      if (auto* setup = dynamic_cast<ui::views::SetupTarget*>(app->view(ui::views::navigation::SCHOOL_SETUP)))
        setup->select_subtab(id);
    }));
  }
  steps.push_back(run_step(interp, meter, "generate (start to applied result)", [&] {
    app->select_tab(std::string(ui::views::navigation::DASHBOARD));
    app->run_solver();
  }, [&] { return !app->solver->running(); }));
  for (const auto view : ui::matrix::view_logic::VIEWS)
    steps.push_back(run_step(interp, meter, "timetable " + std::string(view), [&] { app->show_matrix_view(std::string(view)); }));
  steps.push_back(run_step(interp, meter, "the Export tab", [&] { app->select_tab(std::string(ui::views::navigation::EXPORT)); }));
  steps.push_back(run_step(interp, meter, "export everything", [&] {
    auto* exporter = ui::views::export_view_of(app->view(ui::views::navigation::EXPORT));
    if (exporter != nullptr) exporter->generate();
  }, [&] { return !app->exporter->running(); }, 600000));
  // As the Save button does; done once the save has ended.
  steps.push_back(run_step(interp, meter, "save", [&] { app->files->save_in_background(); },
                           [&] { return !app->files->saving() && fs::exists(saved); }));

  for (const Step& s : steps) std::printf("%s\t%.1f\t%.1f\t%.1f\n", s.name.c_str(), s.stall_ms, s.total_ms, s.cpu_ms);
  std::fflush(stdout);
  ui::widgets::message::responder = nullptr;
  app->solver->shutdown(5);
  app->exporter->shutdown(5);
  app.reset();
  return 0;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--child" && i + 2 < argc) return child(argv[i + 1], std::atoll(argv[i + 2]));
    if (arg == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
  }
  const fs::path scratch = fs::temp_directory_path() / ("pelantro-bench-road-" + std::to_string(::getpid()));
  std::vector<std::string> order;
  std::map<std::string, std::array<std::vector<double>, 3>> figures;
  for (int run = 0; run < runs; ++run) {
    const fs::path home = scratch / std::to_string(run);
    int fds[2];
    if (::pipe(fds) != 0) return 1;
    const std::string started = std::to_string(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(fds[1], STDOUT_FILENO);
      ::close(fds[0]);
      ::close(fds[1]);
      ::execl("/proc/self/exe", argv[0], "--child", home.c_str(), started.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "run %d failed (status %d)\n", run + 1, status);
      return 1;
    }
    std::size_t at = 0;
    while (at < out.size()) {
      const std::size_t end = out.find('\n', at);
      const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
      at = end == std::string::npos ? out.size() : end + 1;
      const std::size_t a = line.find('\t');
      const std::size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
      const std::size_t c = b == std::string::npos ? b : line.find('\t', b + 1);
      if (c == std::string::npos) continue;
      const std::string name = line.substr(0, a);
      if (!figures.contains(name)) order.push_back(name);
      figures[name][0].push_back(std::atof(line.c_str() + a + 1));
      figures[name][1].push_back(std::atof(line.c_str() + b + 1));
      figures[name][2].push_back(std::atof(line.c_str() + c + 1));
    }
  }
  std::error_code ec;
  fs::remove_all(scratch, ec);
  std::printf("%-44s %10s %10s %10s   (median of %d runs)\n", "step", "stall ms", "total ms", "cpu ms", runs);
  for (const std::string& name : order)
    std::printf("%-44s %10.1f %10.1f %10.1f\n", name.c_str(), median(figures[name][0]), median(figures[name][1]),
                median(figures[name][2]));
  return 0;
}
