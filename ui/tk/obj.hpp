#pragma once
// Tcl values as C++ values: a reference-counted Tcl_Obj that converts text through UTF-8 both ways,
// and the one error type that every Tk call throws.
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct Tcl_Obj;

namespace ui::tk {

// A Tk or Tcl error: a call that Tk refused, a handle whose widget is gone, a value of the wrong kind.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message, std::string error_code = {})
      : std::runtime_error(message), error_code_(std::move(error_code)) {}
  // Tcl's machine-readable error code ("TK LOOKUP WINDOW .w3", "NONE"), empty when unknown.
  const std::string& error_code() const { return error_code_; }

 private:
  std::string error_code_;
};

// One Tcl value. Text goes in and comes out as real UTF-8: NUL characters and characters beyond the
// Basic Multilingual Plane survive the trip through Tcl's internal form. Copies share the value.
// Values belong to the thread that made them (Tcl's allocator is per thread): background threads
// hand plain C++ data to the GUI thread, never Obj.
class Obj {
 public:
  Obj();  // the empty text
  Obj(std::string_view text);
  Obj(const std::string& text) : Obj(std::string_view(text)) {}
  Obj(const char* text) : Obj(std::string_view(text ? text : "")) {}
  Obj(bool value);
  Obj(double value);
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  Obj(T value) : Obj(from_int(static_cast<long long>(value))) {}

  // A real Tcl list (never a text that happens to parse as one).
  static Obj list(std::initializer_list<Obj> items);
  static Obj list(std::span<const Obj> items);
  template <class Range>
  static Obj list_of(const Range& items) {
    std::vector<Obj> objs;
    for (const auto& item : items) objs.emplace_back(item);
    return list(std::span<const Obj>(objs));
  }

  // Takes a new reference to a Tcl value (for the binding's own use).
  static Obj ref(Tcl_Obj* obj);

  Obj(const Obj& other);
  Obj(Obj&& other) noexcept;
  Obj& operator=(const Obj& other);
  Obj& operator=(Obj&& other) noexcept;
  ~Obj();

  // The value as UTF-8 text.
  std::string str() const;
  // The value as a number; throws Error when it is not one.
  long long to_int() const;
  double to_double() const;
  bool to_bool() const;
  // The value's elements; throws Error when it is not a well-formed list.
  std::vector<Obj> to_list() const;
  std::vector<std::string> to_strings() const;
  bool empty() const;

  Tcl_Obj* get() const { return obj_; }

 private:
  struct Adopt {};
  Obj(Tcl_Obj* obj, Adopt);
  static Obj from_int(long long value);
  Tcl_Obj* obj_ = nullptr;
};

// The option-value pairs of a widget command: {{"-text", label}, {"-width", 12}}.
struct Option {
  std::string_view name;
  Obj value;
};
using Options = std::initializer_list<Option>;

// Conversions between real UTF-8 and Tcl's internal text form (NUL as C0 80, surrogate pairs).
std::string to_tcl_text(std::string_view utf8);
std::string from_tcl_text(std::string_view tcl);

}  // namespace ui::tk
