// A guard that raises a flag for the life of a scope, such as "loading" while a form is filled, so
// the handlers it sets off know to stay quiet.
#pragma once

namespace core {

// Sets the flag when made and resets it on every way out, exceptions included.
class ScopedFlag {
 public:
  explicit ScopedFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~ScopedFlag() { flag_ = false; }
  ScopedFlag(const ScopedFlag&) = delete;
  ScopedFlag& operator=(const ScopedFlag&) = delete;

 private:
  bool& flag_;
};

}  // namespace core
