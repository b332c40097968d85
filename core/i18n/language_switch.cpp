/*
 * Keeps the callbacks that re-render texts and runs them after the engine has changed language.
 * Subscriptions sit in one process-wide list, each tied weakly to an owner, and a broadcast walks
 * that list by index. Since a callback may subscribe, unsubscribe or start another broadcast,
 * removal only marks an entry while a walk runs, and the list is swept once the outermost walk
 * ends.
 */
#include "core/i18n/language_switch.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/logging.hpp"
#include "core/i18n/i18n.hpp"

namespace core::language_switch {

namespace {

struct Entry {
  Token token = 0;
  std::weak_ptr<const void> owner;
  std::function<void()> callback;
  // Set instead of erasing, since erasing during a walk would shift the indices and skip a
  // listener.
  bool removed = false;
};

struct Listeners {
  std::vector<std::shared_ptr<Entry>> entries;
  Token next_token = 1;
  int broadcasting = 0;  // depth of running broadcasts: entries are only marked while one runs

  void prune() {
    if (broadcasting == 0)
      std::erase_if(entries, [](const std::shared_ptr<Entry>& e) { return e->removed || e->owner.expired(); });
  }
};

Listeners& listeners() {
  static Listeners l;
  return l;
}

}  // namespace

Token subscribe(const std::weak_ptr<const void>& owner, std::function<void()> callback) {
  if (!callback) throw std::invalid_argument("subscribe needs a callback");
  if (owner.expired()) throw std::invalid_argument("subscribe needs a live owner");
  Listeners& l = listeners();
  auto entry = std::make_shared<Entry>();
  entry->token = l.next_token++;
  entry->owner = owner;
  entry->callback = std::move(callback);
  l.entries.push_back(std::move(entry));
  return l.next_token - 1;
}

void unsubscribe(Token token) {
  Listeners& l = listeners();
  for (const auto& e : l.entries)
    if (e->token == token) e->removed = true;
  l.prune();
}

void set_language(std::string_view code) {
  i18n::set_language(code);
  Listeners& l = listeners();
  // The guard restores the depth even when an exception leaves the function; at the end of a
  // nested broadcast it goes from 2 to 1, so nothing is erased under the outer walk.
  struct Depth {
    Listeners& l;
    explicit Depth(Listeners& l) : l(l) { ++l.broadcasting; }
    ~Depth() {
      --l.broadcasting;
      l.prune();
    }
  } depth(l);
  // By index, re-reading the size: an entry subscribed by a listener is reached in this walk.
  for (std::size_t i = 0; i < l.entries.size(); ++i) {
    // A copy, not a reference: a callback that subscribes can reallocate the vector.
    const std::shared_ptr<Entry> entry = l.entries[i];
    if (entry->removed) continue;
    const auto alive = entry->owner.lock();  // keeps the owner alive while its callback runs
    if (!alive) continue;
    try {
      entry->callback();
    } catch (const std::exception& e) {
      logging::get("ui.i18n")->error("retranslate failed: {}", e.what());
    } catch (...) {
      logging::get("ui.i18n")->error("retranslate failed: unknown error");
    }
  }
}

std::size_t listener_count() {
  std::size_t n = 0;
  for (const auto& e : listeners().entries)
    if (!e->removed && !e->owner.expired()) ++n;
  return n;
}

}  // namespace core::language_switch
