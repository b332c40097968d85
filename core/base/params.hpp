/*
 * Holds message parameters as a small vector of name and value pairs, each value a variant of five
 * kinds. Values convert implicitly from ordinary C++ types, so a parameter list can be written
 * inline. Names are unique because entries are added through one method that searches first.
 */
#pragma once
// Named parameters of messages and events: an ordered list of (name, value).
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace core {

// One parameter value: none, bool, 64-bit integer, double or text.
class ParamValue {
 public:
  using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string>;

  ParamValue() = default;
  ParamValue(std::nullopt_t) {}
  ParamValue(bool v) : v_(v) {}
  // One overload per integer type: with only bool, int64_t and double to choose from, some integer
  // arguments would be ambiguous.
  ParamValue(int v) : v_(static_cast<std::int64_t>(v)) {}
  ParamValue(long v) : v_(static_cast<std::int64_t>(v)) {}
  ParamValue(long long v) : v_(static_cast<std::int64_t>(v)) {}
  ParamValue(unsigned v) : v_(static_cast<std::int64_t>(v)) {}
  ParamValue(unsigned long v) : v_(static_cast<std::int64_t>(v)) {}
  ParamValue(unsigned long long v) : v_(static_cast<std::int64_t>(v)) {}
  ParamValue(double v) : v_(v) {}
  // Without this overload a string literal would convert to bool. A null pointer becomes empty
  // text, not none.
  ParamValue(const char* v) : v_(std::string(v ? v : "")) {}
  ParamValue(std::string v) : v_(std::move(v)) {}
  ParamValue(std::string_view v) : v_(std::string(v)) {}

  bool is_none() const { return std::holds_alternative<std::monostate>(v_); }
  bool is_bool() const { return std::holds_alternative<bool>(v_); }
  bool is_int() const { return std::holds_alternative<std::int64_t>(v_); }
  bool is_double() const { return std::holds_alternative<double>(v_); }
  bool is_text() const { return std::holds_alternative<std::string>(v_); }

  // The as_ accessors throw std::bad_variant_access when another kind is held; nothing is
  // converted, so as_double() fails on an integer.
  bool as_bool() const { return std::get<bool>(v_); }
  std::int64_t as_int() const { return std::get<std::int64_t>(v_); }
  double as_double() const { return std::get<double>(v_); }
  const std::string& as_text() const { return std::get<std::string>(v_); }

  const Storage& storage() const { return v_; }
  // The kind counts too: integer 1 differs from 1.0 and from true.
  bool operator==(const ParamValue&) const = default;

 private:
  Storage v_;
};

// Ordered named parameters. Setting an existing name replaces its value in place.
class Params {
 public:
  using Entry = std::pair<std::string, ParamValue>;

  Params() = default;
  // With a repeated name the last value wins at the first position: a=1, b=2, a=3 gives a=3, b=2.
  Params(std::initializer_list<Entry> entries) {
    for (const auto& e : entries) set(e.first, e.second);
  }

  void set(std::string_view name, ParamValue value) {
    for (auto& e : entries_) {
      if (e.first == name) {
        e.second = std::move(value);
        return;
      }
    }
    entries_.emplace_back(std::string(name), std::move(value));
  }
  // Null means the name is absent; a parameter set to none still gives a pointer. Adding an entry
  // may move the storage and invalidate it.
  const ParamValue* find(std::string_view name) const {
    for (const auto& e : entries_)
      if (e.first == name) return &e.second;
    return nullptr;
  }
  bool contains(std::string_view name) const { return find(name) != nullptr; }
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  const std::vector<Entry>& entries() const { return entries_; }
  // Order matters: the same parameters set in another order compare unequal.
  bool operator==(const Params&) const = default;

 private:
  std::vector<Entry> entries_;
};

}  // namespace core
