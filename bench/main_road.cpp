// The main road through the window on the large demo, step by step, as a user takes it: start,
// the screens made ahead meanwhile (while a user reads the dashboard), select the demo's card and
// open it, each School setup sub-tab, generate, the timetable by class, teacher and room (twice:
// the first show and a switch back), the teacher view by its shortcut (Ctrl+T), the Export tab,
// export everything, save (on the demo, Save as), then a second at rest. Run under xvfb-run:
//
//   xvfb-run -a -s "-screen 0 1920x1080x24 -dpi 96" ./build/bin/bench_main_road [--runs N]
//       [--sizes 1280x680,1920x1080] [--cores N] [--busy N] [--bare-only | --managed-only]
//
// Each step is started through the window's own commands; the event loop is then served until the
// step is done. A repeating short timer measures how late the loop serves it: the longest gap
// between two of its ticks is the longest time the window went without repainting or answering
// input. For each step the program prints that stall and the GUI thread's processor time, from the
// step's start to the end of its settle time (the work it left for later counted too), the median
// of --runs runs (5 by default), each run in a fresh process with a fresh home folder.
//
// The road is run in the window as a user gets it, too: for each of --sizes the program starts a
// display of that size of its own (Xvfb) with a window manager on it (openbox), where the window
// shows maximised, and prints its figures beside the bare window's (the display it was started on,
// with no window manager: the window keeps its default size). --bare-only runs the bare window
// alone, --managed-only the maximised ones alone. --cores N pins the program's runs to N of the
// processors it may use (its displays and window managers are left on all of them, as the bare
// window's display is), and --busy N runs N busy loops on those N beside them.
//
// PELANTRO_ROAD_TRACE=1 prints to stderr, for each step, when it ran and when its longest stall
// began, and how many windows it (and its settle time) made and took down; with
// PELANTRO_ROAD_TRACE_WINDOWS=1 also the path of each window made.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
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
#include "ui/views/dashboard/dashboard_view_of.hpp"
#include "ui/views/dashboard/demos_panel.hpp"
#include "ui/views/export/export.hpp"
#include "ui/controllers/export_controller.hpp"
#include "ui/views/export/export_view_of.hpp"
#include "ui/views/export/export_summary.hpp"
#include "ui/views/host/navigation.hpp"
#include "ui/widgets/file_dialog.hpp"
#include "ui/widgets/message.hpp"

// Last: its macros are for this file alone.
#include <X11/Xlib.h>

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
  // The GUI thread's processor time (steadier than wall time on a busy machine): to the step's
  // end (the screen changed), and to the end of its settle time (what it left for later too).
  double cpu_ms = 0;
  double busy_ms = 0;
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

// With PELANTRO_ROAD_PERF_CTL naming the control fifo of `perf record --control fifo:...` (started
// with -D -1), the steps whose names hold PELANTRO_ROAD_PERF_STEPS (every step when unset) are
// recorded alone, each with its settle time.
void profile_step(const std::string& name, bool on) {
  static const char* const fifo = std::getenv("PELANTRO_ROAD_PERF_CTL");
  static const char* const steps = std::getenv("PELANTRO_ROAD_PERF_STEPS");
  if (fifo == nullptr || (steps != nullptr && name.find(steps) == std::string::npos)) return;
  if (std::FILE* f = std::fopen(fifo, "w")) {
    std::fputs(on ? "enable\n" : "disable\n", f);
    std::fclose(f);
  }
}

// How long the loop is served after a step's end, for the work the step left for later.
constexpr int SETTLE_MS = 250;

// Runs `action`, then serves the loop until `done` holds and the idle queue is empty, then a short
// settle time more, so that work the step left for later (idle slices, timers) is measured too.
Step run_step(tk::Interp& interp, StallMeter& meter, const std::string& name, const std::function<void()>& action,
              const std::function<bool()>& done = [] { return true; }, double timeout_ms = 120000) {
  const bool trace = std::getenv("PELANTRO_ROAD_TRACE") != nullptr;
  const std::vector<std::string> windows_before = trace ? all_windows(interp) : std::vector<std::string>{};
  meter.reset();
  const auto begin = Clock::now();
  const double cpu_begin = thread_cpu_ms();
  profile_step(name, true);
  action();
  while (!done() && ms_since(begin) < timeout_ms) interp.do_one_event(true);
  interp.update_idletasks();
  const double total = ms_since(begin);
  const double cpu = thread_cpu_ms() - cpu_begin;
  const auto settle = Clock::now();
  while (ms_since(settle) < SETTLE_MS) interp.do_one_event(true);
  const double busy = thread_cpu_ms() - cpu_begin;
  profile_step(name, false);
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
  return {name, meter.worst(), total, cpu, busy};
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
  steps.push_back({"start to the first painted window", ms_since(t0), ms_since(t0), thread_cpu_ms(), thread_cpu_ms()});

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
  // A user reads the dashboard before picking a card: the screens made ahead of their first show,
  // in the loop's idle time from the start, are made by then.
  steps.push_back(run_step(interp, meter, "screens made ahead after the start", [] {},
                           [&] { return app->screens_made_ahead(); }));
  // The window's size as the road found it (maximised by a window manager, or its own default).
  std::printf("#window\t%dx%d on a %dx%d screen\n", root.width(), root.height(),
              static_cast<int>(interp.call({"winfo", "screenwidth", root.path()}).to_int()),
              static_cast<int>(interp.call({"winfo", "screenheight", root.path()}).to_int()));
  auto* dashboard = ui::views::dashboard_view_of(app->view("dashboard"));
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
  // Each view's first show, then a switch back to each, as a user goes between them.
  for (const char* round : {"", " again"})
    for (const auto view : ui::matrix::view_logic::VIEWS)
      steps.push_back(run_step(interp, meter, "timetable " + std::string(view) + round,
                               [&] { app->show_matrix_view(std::string(view)); }));
  // The view's shortcut, as a key the window gets: the shortcuts' bindings, then the switch.
  steps.push_back(run_step(interp, meter, "Ctrl+T: timetable by_teacher",
                           [&] { interp.call({"event", "generate", root.path(), "<Control-Key-t>"}); }));
  steps.push_back(run_step(interp, meter, "the Export tab", [&] { app->select_tab(std::string(ui::views::navigation::EXPORT)); }));
  steps.push_back(run_step(interp, meter, "export everything", [&] {
    auto* exporter = ui::views::export_view_of(app->view(ui::views::navigation::EXPORT));
    if (exporter != nullptr) exporter->generate();
  }, [&] { return !app->exporter->running(); }, 600000));
  // As the Save button does; done once the save has ended. The demo is saved under another name:
  // this is Save as, from the Return that gives its dialog the name.
  steps.push_back(run_step(interp, meter, "save", [&] { app->files->save_in_background(); },
                           [&] { return !app->files->saving() && fs::exists(saved); }));
  // The loop with nothing left to do but the meter's own ticks: what the meter itself costs the GUI
  // thread in a second, counted in every step (most in the long ones: generate, export), and what
  // the road still left running.
  const auto rest_from = std::make_shared<Clock::time_point>();
  steps.push_back(run_step(interp, meter, "a second at rest", [rest_from] { *rest_from = Clock::now(); },
                           [rest_from] { return ms_since(*rest_from) >= 1000; }));

  for (const Step& s : steps)
    std::printf("%s\t%.1f\t%.1f\t%.1f\t%.1f\n", s.name.c_str(), s.stall_ms, s.total_ms, s.cpu_ms, s.busy_ms);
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

// The processes this program started beside the runs (displays, window managers, busy loops),
// ended when it ends, however it ends.
std::vector<pid_t> helpers;
// The processors this program might use before --cores pinned it: its displays and window
// managers run on them, as the bare window's display does.
cpu_set_t all_cores;

void end_helper(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  std::erase(helpers, pid);
}

void end_helpers() {
  while (!helpers.empty()) end_helper(helpers.back());
}

void on_signal(int sig) {
  for (const pid_t pid : helpers) ::kill(pid, SIGTERM);
  std::signal(sig, SIG_DFL);
  ::raise(sig);
}

pid_t start_helper(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
                   int keep_fd = -1) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::sched_setaffinity(0, sizeof all_cores, &all_cores);
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    if (std::getenv("PELANTRO_ROAD_TRACE") == nullptr) ::dup2(null, STDERR_FILENO);
    for (int fd = 3; fd < 256; ++fd)
      if (fd != keep_fd) ::close(fd);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  if (pid > 0) helpers.push_back(pid);
  return pid;
}

// A display of `size` ("1280x680") of this program's own with a window manager on it.
struct ManagedDisplay {
  std::string name;  // ":N"
  pid_t server = -1;
  pid_t manager = -1;
};

bool has_window_manager(const std::string& display) {
  Display* d = ::XOpenDisplay(display.c_str());
  if (d == nullptr) return false;
  bool found = false;
  const Atom check = ::XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
  if (check != 0) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (::XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type, &format, &count,
                             &after, &data) == Success) {
      found = count > 0;
      if (data != nullptr) ::XFree(data);
    }
  }
  ::XCloseDisplay(d);
  return found;
}

std::optional<ManagedDisplay> start_managed_display(const std::string& size, const fs::path& home) {
  ManagedDisplay out;
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  // The server picks a free display number and writes it once it accepts clients.
  out.server = start_helper({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", size + "x24", "-dpi", "96",
                             "-nolisten", "tcp"},
                            {}, fds[1]);
  ::close(fds[1]);
  std::string number;
  char c = 0;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (out.server <= 0 || number.empty()) {
    std::fprintf(stderr, "could not start a display of %s (is Xvfb installed?)\n", size.c_str());
    end_helper(out.server);
    return std::nullopt;
  }
  out.name = ":" + number;
  fs::create_directories(home);
  out.manager = start_helper({"openbox", "--sm-disable"}, {{"DISPLAY", out.name}, {"HOME", home.string()},
                                                            {"XDG_CONFIG_HOME", (home / "config").string()},
                                                            {"XDG_CACHE_HOME", (home / "cache").string()}});
  const auto begin = Clock::now();
  while (!has_window_manager(out.name)) {
    int status = 0;
    if (::waitpid(out.manager, &status, WNOHANG) == out.manager || ms_since(begin) > 20000) {
      std::erase(helpers, out.manager);
      std::fprintf(stderr, "could not start openbox on %s (apt-get install -y openbox)\n", out.name.c_str());
      end_helper(out.manager);
      end_helper(out.server);
      return std::nullopt;
    }
    ::usleep(20000);
  }
  return out;
}

// `cores` of the processors this program may use (the last ones), for it and what it starts.
bool pin_to_cores(int cores) {
  std::vector<int> ids;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &all_cores)) ids.push_back(cpu);
  if (static_cast<int>(ids.size()) < cores) return false;
  cpu_set_t chosen;
  CPU_ZERO(&chosen);
  for (std::size_t i = ids.size() - static_cast<std::size_t>(cores); i < ids.size(); ++i) CPU_SET(ids[i], &chosen);
  return ::sched_setaffinity(0, sizeof chosen, &chosen) == 0;
}

void start_busy_loops(int count) {
  for (int i = 0; i < count; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      volatile unsigned long spin = 0;
      for (;;) spin = spin + 1;
    }
    if (pid > 0) helpers.push_back(pid);
  }
}

std::vector<std::string> split(const std::string& text, char by) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, by);)
    if (!part.empty()) out.push_back(part);
  return out;
}

// One condition's figures: per step, its stalls, wall times and processor times over the runs.
struct Condition {
  std::string name;
  std::string window;  // the window's size and state, as the runs reported it
  std::map<std::string, std::array<std::vector<double>, 4>> figures;  // stall, total, cpu, busy
};

// Runs the road `runs` times in fresh processes on `display` (the current one when empty).
bool run_condition(Condition& condition, std::vector<std::string>& order, int runs, const fs::path& scratch,
                   const char* self, const std::string& display) {
  for (int run = 0; run < runs; ++run) {
    const fs::path home = scratch / std::to_string(run);
    int fds[2];
    if (::pipe(fds) != 0) return false;
    const std::string started = std::to_string(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(fds[1], STDOUT_FILENO);
      ::close(fds[0]);
      ::close(fds[1]);
      if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
      ::execl("/proc/self/exe", self, "--child", home.c_str(), started.c_str(), static_cast<char*>(nullptr));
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
      std::fprintf(stderr, "%s: run %d failed (status %d)\n", condition.name.c_str(), run + 1, status);
      return false;
    }
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("#window\t")) {
        condition.window = line.substr(8);
        continue;
      }
      const std::vector<std::string> fields = split(line, '\t');
      if (fields.size() != 5) continue;
      const std::string& name = fields[0];
      if (std::find(order.begin(), order.end(), name) == order.end()) order.push_back(name);
      auto& figures = condition.figures[name];
      for (std::size_t i = 0; i < figures.size(); ++i) figures[i].push_back(std::atof(fields[i + 1].c_str()));
    }
  }
  std::error_code ec;
  fs::remove_all(scratch, ec);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  int cores = 0;
  int busy = 0;
  bool bare_only = false;
  bool managed_only = false;
  std::vector<std::string> sizes = {"1280x680", "1920x1080"};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--child" && i + 2 < argc) return child(argv[i + 1], std::atoll(argv[i + 2]));
    if (arg == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--sizes" && i + 1 < argc) sizes = split(argv[++i], ',');
    else if (arg == "--cores" && i + 1 < argc) cores = std::max(0, std::atoi(argv[++i]));
    else if (arg == "--busy" && i + 1 < argc) busy = std::max(0, std::atoi(argv[++i]));
    else if (arg == "--bare-only") bare_only = true;
    else if (arg == "--managed-only") managed_only = true;
    else {
      std::fprintf(stderr,
                   "usage: %s [--runs N] [--sizes WxH,...] [--cores N] [--busy N] [--bare-only | --managed-only]\n",
                   argv[0]);
      return 2;
    }
  }
  if (bare_only) sizes.clear();
  CPU_ZERO(&all_cores);
  ::sched_getaffinity(0, sizeof all_cores, &all_cores);
  if (cores > 0 && !pin_to_cores(cores)) {
    std::fprintf(stderr, "cannot pin to %d processors\n", cores);
    return 1;
  }
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  std::atexit(end_helpers);
  start_busy_loops(busy);
  const fs::path scratch = fs::temp_directory_path() / ("pelantro-bench-road-" + std::to_string(::getpid()));
  std::vector<std::string> order;
  std::vector<Condition> conditions;
  if (!managed_only) {
    conditions.push_back({"bare window", "", {}});
    if (!run_condition(conditions.back(), order, runs, scratch / "bare", argv[0], "")) return 1;
  }
  for (const std::string& size : sizes) {
    const auto display = start_managed_display(size, scratch / ("wm-" + size));
    if (!display) return 1;
    conditions.push_back({size + " maximised", "", {}});
    const bool ran = run_condition(conditions.back(), order, runs, scratch / size, argv[0], display->name);
    end_helper(display->manager);
    end_helper(display->server);
    if (!ran) return 1;
  }
  end_helpers();
  std::error_code ec;
  fs::remove_all(scratch, ec);

  std::printf("median of %d runs; %s\n", runs,
              cores > 0 ? ("on " + std::to_string(cores) + " processors with " + std::to_string(busy) + " busy loops beside").c_str()
                        : "on every processor, no busy loops");
  for (const Condition& c : conditions) std::printf("  %-22s window %s\n", c.name.c_str(), c.window.c_str());
  std::printf("stall: the longest the window went unserved; cpu: the GUI thread's processor time to the\n"
              "step's end; busy: the same to the end of its settle time (%d ms more); time: from the step's\n"
              "start to its end\n",
              SETTLE_MS);
  std::printf("%-40s", "step");
  for (const Condition& c : conditions) std::printf(" | %-31s", c.name.c_str());
  std::printf("\n%-40s", "");
  for (std::size_t i = 0; i < conditions.size(); ++i) std::printf(" | %7s %7s %7s %7s", "stall", "cpu", "busy", "time");
  std::printf("\n");
  for (const std::string& name : order) {
    std::printf("%-40s", name.c_str());
    for (const Condition& c : conditions) {
      const auto found = c.figures.find(name);
      if (found == c.figures.end())
        std::printf(" | %7s %7s %7s %7s", "-", "-", "-", "-");
      else
        std::printf(" | %7.1f %7.1f %7.1f %7.0f", median(found->second[0]), median(found->second[2]),
                    median(found->second[3]), median(found->second[1]));
    }
    std::printf("\n");
  }
  return 0;
}
