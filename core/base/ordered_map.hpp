#pragma once
// A map that keeps insertion order; replacing a value keeps its position.
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace core {

template <class K, class V, class Hash = std::hash<K>>
class OrderedMap {
 public:
  using value_type = std::pair<K, V>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  OrderedMap() = default;
  OrderedMap(std::initializer_list<value_type> items) {
    for (const auto& item : items) insert_or_assign(item.first, item.second);
  }

  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }

  bool contains(const K& key) const { return place(key) != NONE; }

  const V* find(const K& key) const {
    const std::size_t at = place(key);
    return at == NONE ? nullptr : &items_[at].second;
  }
  V* find(const K& key) {
    const std::size_t at = place(key);
    return at == NONE ? nullptr : &items_[at].second;
  }
  const V& at(const K& key) const {
    if (const V* v = find(key)) return *v;
    throw std::out_of_range("OrderedMap::at: key not found");
  }
  V& at(const K& key) {
    if (V* v = find(key)) return *v;
    throw std::out_of_range("OrderedMap::at: key not found");
  }
  // Inserts a default value at the end when the key is new.
  V& operator[](const K& key) {
    if (V* v = find(key)) return *v;
    append(key, V{});
    return items_.back().second;
  }
  // Returns true when the key was new.
  bool insert_or_assign(const K& key, V value) {
    if (V* v = find(key)) {
      *v = std::move(value);
      return false;
    }
    append(key, std::move(value));
    return true;
  }
  // Inserts only when the key is new; returns true when it did.
  bool insert(const K& key, V value) {
    if (contains(key)) return false;
    append(key, std::move(value));
    return true;
  }
  bool erase(const K& key) {
    const std::size_t pos = place(key);
    if (pos == NONE) return false;
    if (indexed_) index_.erase(key);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(pos));
    if (indexed_) {
      for (std::size_t i = pos; i < items_.size(); ++i) index_[items_[i].first] = i;
    }
    return true;
  }
  void clear() {
    items_.clear();
    index_.clear();
    indexed_ = false;
  }
  std::vector<K> keys() const {
    std::vector<K> out;
    out.reserve(items_.size());
    for (const auto& item : items_) out.push_back(item.first);
    return out;
  }
  bool operator==(const OrderedMap& other) const { return items_ == other.items_; }

 private:
  static constexpr std::size_t NONE = static_cast<std::size_t>(-1);
  // Up to this many entries a key is looked for along the entries themselves: most maps are this
  // small, and a scan of them costs less than a hash index, which takes an allocation per entry.
  static constexpr std::size_t SCANNED = 32;

  std::size_t place(const K& key) const {
    if (indexed_) {
      const auto it = index_.find(key);
      return it == index_.end() ? NONE : it->second;
    }
    const auto it = std::find_if(items_.begin(), items_.end(), [&](const value_type& item) { return item.first == key; });
    return it == items_.end() ? NONE : static_cast<std::size_t>(it - items_.begin());
  }

  void append(const K& key, V value) {
    items_.emplace_back(key, std::move(value));
    if (indexed_) {
      index_.emplace(items_.back().first, items_.size() - 1);
    } else if (items_.size() > SCANNED) {
      index_.reserve(items_.size());
      for (std::size_t i = 0; i < items_.size(); ++i) index_.emplace(items_[i].first, i);
      indexed_ = true;
    }
  }

  std::vector<value_type> items_;
  std::unordered_map<K, std::size_t, Hash> index_;  // every entry's place, once there are more than SCANNED
  bool indexed_ = false;
};

}  // namespace core
