#pragma once
// A queue through which background threads hand immutable events to the GUI thread.
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace core {

template <class T>
class EventQueue {
 public:
  void push(T event) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(event));
  }
  std::optional<T> try_pop() {
    std::lock_guard lock(mutex_);
    if (items_.empty()) return std::nullopt;
    T out = std::move(items_.front());
    items_.pop_front();
    return out;
  }
  // Takes up to `max` events, oldest first.
  std::vector<T> drain(std::size_t max = static_cast<std::size_t>(-1)) {
    std::lock_guard lock(mutex_);
    std::vector<T> out;
    while (!items_.empty() && out.size() < max) {
      out.push_back(std::move(items_.front()));
      items_.pop_front();
    }
    return out;
  }
  bool empty() const {
    std::lock_guard lock(mutex_);
    return items_.empty();
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
  }
  void clear() {
    std::lock_guard lock(mutex_);
    items_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::deque<T> items_;
};

}  // namespace core
