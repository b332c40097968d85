#pragma once
// A small insertion-ordered map from column keys to values, for the many rows of a sheet: the key
// texts are held once for the whole program, so a row's map costs one allocation and none per cell.
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/ordered_map.hpp"

namespace core {

// A column key: equal texts give the same key, and a key is compared by identity.
class ColumnKey {
 public:
  ColumnKey(std::string_view text) : text_(&intern(text)) {}
  ColumnKey(const char* text) : ColumnKey(std::string_view(text)) {}
  ColumnKey(const std::string& text) : ColumnKey(std::string_view(text)) {}

  const std::string& str() const { return *text_; }
  operator const std::string&() const { return *text_; }
  operator std::string_view() const { return *text_; }
  bool operator==(const ColumnKey& other) const { return text_ == other.text_; }
  friend std::ostream& operator<<(std::ostream& out, const ColumnKey& key) { return out << key.str(); }

 private:
  static const std::string& intern(std::string_view text) {
    static std::mutex mutex;
    static std::unordered_set<std::string> texts;  // nodes keep their place: keys stay valid
    const std::lock_guard<std::mutex> lock(mutex);
    return *texts.emplace(text).first;
  }

  const std::string* text_;
};

template <class V>
class ColumnMap {
 public:
  using value_type = std::pair<ColumnKey, V>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  ColumnMap() = default;
  ColumnMap(std::initializer_list<value_type> items) {
    for (const auto& item : items) insert_or_assign(item.first, item.second);
  }
  // The same entries, in the same order.
  explicit ColumnMap(const OrderedMap<std::string, V>& map) {
    items_.reserve(map.size());
    for (const auto& [key, value] : map) items_.emplace_back(ColumnKey(key), value);
  }

  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  void reserve(std::size_t n) { items_.reserve(n); }
  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }

  bool contains(std::string_view key) const { return find(key) != nullptr; }
  const V* find(std::string_view key) const {
    for (const auto& item : items_)
      if (item.first.str() == key) return &item.second;
    return nullptr;
  }
  V* find(std::string_view key) { return const_cast<V*>(std::as_const(*this).find(key)); }
  const V& at(std::string_view key) const {
    if (const V* v = find(key)) return *v;
    throw std::out_of_range("ColumnMap::at: key not found");
  }
  V& at(std::string_view key) {
    if (V* v = find(key)) return *v;
    throw std::out_of_range("ColumnMap::at: key not found");
  }
  // Inserts a default value at the end when the key is new.
  V& operator[](const ColumnKey& key) {
    if (V* v = find_key(key)) return *v;
    items_.emplace_back(key, V{});
    return items_.back().second;
  }
  // Returns true when the key was new.
  bool insert_or_assign(const ColumnKey& key, V value) {
    if (V* v = find_key(key)) {
      *v = std::move(value);
      return false;
    }
    items_.emplace_back(key, std::move(value));
    return true;
  }
  // Inserts only when the key is new; returns true when it did.
  bool insert(const ColumnKey& key, V value) {
    if (find_key(key)) return false;
    items_.emplace_back(key, std::move(value));
    return true;
  }
  bool erase(std::string_view key) {
    const auto it = std::find_if(items_.begin(), items_.end(), [&](const value_type& item) { return item.first.str() == key; });
    if (it == items_.end()) return false;
    items_.erase(it);
    return true;
  }
  void clear() { items_.clear(); }
  std::vector<std::string> keys() const {
    std::vector<std::string> out;
    out.reserve(items_.size());
    for (const auto& item : items_) out.push_back(item.first.str());
    return out;
  }
  bool operator==(const ColumnMap& other) const { return items_ == other.items_; }

 private:
  V* find_key(const ColumnKey& key) {
    for (auto& item : items_)
      if (item.first == key) return &item.second;
    return nullptr;
  }

  std::vector<value_type> items_;
};

}  // namespace core
