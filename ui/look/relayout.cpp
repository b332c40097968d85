/*
 * Delays and merges layout requests, and counts the quick runs that find the same size. A request
 * replaces the waiting timer; the timer or flush() then enters run(), which probes the size,
 * updates the count and either does the work or drops it. Timers and requesters hold the shared
 * state weakly, so one that outlives the Relayout does nothing.
 */
#include "ui/look/relayout.hpp"

#include <algorithm>
#include <utility>

#include "core/base/logging.hpp"

namespace ui::relayout {

std::vector<std::string>& tripped() {
  static std::vector<std::string> names;
  return names;
}

namespace {

std::string size_text(const Size& size) {
  if (size.size() == 1) return std::to_string(size[0]);
  std::string out = "(";
  for (std::size_t i = 0; i < size.size(); ++i) out += (i ? ", " : "") + std::to_string(size[i]);
  return out + ")";
}

}  // namespace

struct Relayout::State {
  std::unique_ptr<Host> host;
  std::string name;
  std::function<void()> work;
  std::function<Size()> size;
  std::optional<std::uint64_t> job;
  std::optional<Size> last;
  double ran_at = 0.0;
  int repeats = 0;
  bool cut = false;

  // The job is cleared first, so a request made by the work itself is kept as the next pending
  // run.
  void run() {
    job.reset();
    if (!host->exists()) return;
    Size current = size();
    double now = host->now();
    bool quick = now - ran_at < std::max(QUICK_S, 4 * DELAY_MS / 1000.0);
    // Stored for dropped runs too, so a loop that goes on without a pause stays cut. A new size or
    // a gap of at least 0.4 s starts the count again.
    ran_at = now;
    if (!last || current != *last || !quick) {
      last = current;
      repeats = 0;
      cut = false;
    } else if (cut) {
      return;
    }
    ++repeats;
    // With a limit of 6, passes 1 to 6 do the work, the 7th warns and records the name, and later
    // ones return silently above.
    if (repeats > MAX_REPEATS) {
      cut = true;
      tripped().push_back(name);
      core::logging::get("ui.relayout")
          ->warn("Layout loop cut: {} was asked to fit the same size {} more than {} times in a row", name,
                 size_text(current), MAX_REPEATS);
      return;
    }
    work();
  }

  // Each request restarts the delay: requests at 0, 50 and 90 ms give one run at about 190 ms.
  static void request(const std::shared_ptr<State>& self) {
    if (self->job) self->host->cancel(*self->job);
    std::weak_ptr<State> weak = self;
    self->job = self->host->after(DELAY_MS, [weak] {
      if (auto state = weak.lock()) state->run();
    });
  }
};

Relayout::Relayout(std::unique_ptr<Host> host, std::string name, std::function<void()> work,
                   std::function<Size()> size)
    : state_(std::make_shared<State>()) {
  state_->host = std::move(host);
  state_->name = std::move(name);
  state_->work = std::move(work);
  state_->size = std::move(size);
}

Relayout::~Relayout() {
  if (state_->job) state_->host->cancel(*state_->job);
}

void Relayout::request() { State::request(state_); }

void Relayout::flush() {
  if (!state_->job) return;
  state_->host->cancel(*state_->job);
  state_->run();
}

bool Relayout::pending() const { return state_->job.has_value(); }

std::function<void()> Relayout::requester() const {
  std::weak_ptr<State> weak = state_;
  return [weak] {
    if (auto state = weak.lock()) State::request(state);
  };
}

int Relayout::repeats() const { return state_->repeats; }
bool Relayout::cut() const { return state_->cut; }

}  // namespace ui::relayout
