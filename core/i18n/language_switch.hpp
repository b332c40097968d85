#pragma once
// Switching the interface language and telling every subscribed screen to render its texts again.
// Runs on the GUI thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace core::language_switch {

using Token = std::uint64_t;

// Subscribes `callback` for as long as `owner` lives: the entry never keeps the owner alive, and
// once the owner is gone the callback is no longer called and its entry is dropped at the next
// broadcast. Throws std::invalid_argument for an owner that is already gone or an empty callback.
Token subscribe(const std::weak_ptr<const void>& owner, std::function<void()> callback);

// The same for a method of an object held by a shared_ptr: subscribe(screen, &Screen::retranslate).
template <class T>
Token subscribe(const std::shared_ptr<T>& object, void (T::*method)()) {
  T* raw = object.get();
  return subscribe(std::weak_ptr<const void>(object), [raw, method] { (raw->*method)(); });
}

// Ends a subscription (a screen does this in its destructor); an unknown token is ignored. Safe to
// call from a listener during a broadcast.
void unsubscribe(Token token);

// Switches the engine's interface language (which may fall back to "en") and then calls every live
// listener once per subscription, in subscription order. A listener subscribed during the broadcast
// is called in the same broadcast. A listener that throws is logged ("retranslate failed") and the
// rest still run; it stays subscribed.
void set_language(std::string_view code);

// The number of subscriptions whose owner is still alive.
std::size_t listener_count();

}  // namespace core::language_switch
