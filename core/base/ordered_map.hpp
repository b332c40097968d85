#pragma once
// A map that keeps insertion order; replacing a value keeps its position.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace core {

template <class K, class V, class Hash = std::hash<K>>
class OrderedMap {
  // A map of texts is looked up by any text, without making a string: the hash of a string equals
  // that of a view of its characters.
  static constexpr bool TEXT_KEYS = std::is_same_v<K, std::string> && std::is_same_v<Hash, std::hash<std::string>>;

 public:
  using value_type = std::pair<K, V>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;
  using key_view = std::conditional_t<TEXT_KEYS, std::string_view, const K&>;

  OrderedMap() = default;
  OrderedMap(std::initializer_list<value_type> items) {
    for (const auto& item : items) insert_or_assign(item.first, item.second);
  }

  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  // Room for `n` entries, so that inserting up to that many allocates nothing more.
  void reserve(std::size_t n) {
    items_.reserve(n);
    if (n > SCANNED && !slots_.empty()) grow_index(n);
  }
  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }

  bool contains(key_view key) const { return place(key) != NONE; }

  const V* find(key_view key) const {
    const std::size_t at = place(key);
    return at == NONE ? nullptr : &items_[at].second;
  }
  V* find(key_view key) {
    const std::size_t at = place(key);
    return at == NONE ? nullptr : &items_[at].second;
  }
  const V& at(key_view key) const {
    if (const V* v = find(key)) return *v;
    throw std::out_of_range("OrderedMap::at: key not found");
  }
  V& at(key_view key) {
    if (V* v = find(key)) return *v;
    throw std::out_of_range("OrderedMap::at: key not found");
  }
  // Inserts a default value at the end when the key is new.
  V& operator[](const K& key) {
    if (V* v = find(key)) return *v;
    append(K(key), V{});
    return items_.back().second;
  }
  // Returns true when the key was new.
  bool insert_or_assign(const K& key, V value) {
    if (V* v = find(key)) {
      *v = std::move(value);
      return false;
    }
    append(K(key), std::move(value));
    return true;
  }
  bool insert_or_assign(K&& key, V value) {
    if (V* v = find(key)) {
      *v = std::move(value);
      return false;
    }
    append(std::move(key), std::move(value));
    return true;
  }
  // Inserts only when the key is new; returns true when it did.
  bool insert(const K& key, V value) {
    if (contains(key)) return false;
    append(K(key), std::move(value));
    return true;
  }
  bool insert(K&& key, V value) {
    if (contains(key)) return false;
    append(std::move(key), std::move(value));
    return true;
  }
  bool erase(key_view key) {
    const std::size_t pos = place(key);
    if (pos == NONE) return false;
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(pos));
    // Every later entry moved one place: the index is made again.
    if (!slots_.empty()) rebuild_index(slots_.size());
    return true;
  }
  void clear() {
    items_.clear();
    slots_.clear();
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
  // small, and a scan of them costs less than hashing.
  static constexpr std::size_t SCANNED = 32;

  static std::size_t hash_of(key_view key) {
    if constexpr (TEXT_KEYS) return std::hash<std::string_view>{}(key);
    else return Hash{}(key);
  }

  // Beyond SCANNED entries, `slots_` is an open-addressed table (a power of two in size, at most
  // half full) of entry places plus one; 0 marks a free slot.
  std::size_t place(key_view key) const {
    if (slots_.empty()) {
      for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].first == key) return i;
      return NONE;
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = hash_of(key) & mask;; s = (s + 1) & mask) {
      const std::uint32_t slot = slots_[s];
      if (slot == 0) return NONE;
      if (items_[slot - 1].first == key) return slot - 1;
    }
  }

  void index_entry(std::size_t at) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t s = hash_of(items_[at].first) & mask;
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = static_cast<std::uint32_t>(at + 1);
  }

  void rebuild_index(std::size_t slots) {
    slots_.assign(slots, 0);
    for (std::size_t i = 0; i < items_.size(); ++i) index_entry(i);
  }

  // An index for at least `entries` entries.
  void grow_index(std::size_t entries) {
    std::size_t slots = 64;
    while (slots < 2 * entries) slots *= 2;
    if (slots > slots_.size()) rebuild_index(slots);
  }

  void append(K&& key, V&& value) {
    items_.emplace_back(std::move(key), std::move(value));
    // A map indexed once stays indexed, however few entries erasures leave it.
    if (slots_.empty() && items_.size() <= SCANNED) return;
    if (slots_.size() < 2 * items_.size()) grow_index(std::max(items_.size(), items_.capacity()));
    else index_entry(items_.size() - 1);
  }

  std::vector<value_type> items_;
  std::vector<std::uint32_t> slots_;  // empty while there are at most SCANNED entries
};

}  // namespace core
