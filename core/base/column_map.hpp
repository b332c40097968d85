#pragma once
// A small insertion-ordered map from column keys to values, for the many rows of a sheet: the key
// texts are held once for the whole program, so a row's map costs one allocation and none per cell,
// and copies of a map share that allocation until one of them changes.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/base/ordered_map.hpp"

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
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
  };

  static const std::string& intern(std::string_view text) {
    static std::mutex mutex;
    // Nodes keep their place: keys stay valid. A text already held is found without making a string.
    static std::unordered_set<std::string, TextHash, std::equal_to<>> texts;
    const std::lock_guard<std::mutex> lock(mutex);
    if (const auto found = texts.find(text); found != texts.end()) return *found;
    return *texts.emplace(text).first;
  }

  const std::string* text_;
};

// The entries of a map live in one block that copies of the map share: a copy costs a count, and
// the block is copied only when a map that shares it is about to change. Anything that can change
// an entry (the non-const accessors and iterators) first makes the block the map's own.
template <class V>
class ColumnMap {
 public:
  using value_type = std::pair<ColumnKey, V>;
  using iterator = value_type*;
  using const_iterator = const value_type*;

  ColumnMap() = default;
  ColumnMap(std::initializer_list<value_type> items) {
    for (const auto& item : items) insert_or_assign(item.first, item.second);
  }
  // The same entries, in the same order.
  explicit ColumnMap(const OrderedMap<std::string, V>& map) {
    reserve(map.size());
    for (const auto& [key, value] : map) append(ColumnKey(key), value);
  }
  ColumnMap(const ColumnMap& other) noexcept : block_(other.block_) {
    if (block_) block_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  ColumnMap(ColumnMap&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  ColumnMap& operator=(const ColumnMap& other) noexcept {
    ColumnMap(other).swap(*this);
    return *this;
  }
  ColumnMap& operator=(ColumnMap&& other) noexcept {
    ColumnMap(std::move(other)).swap(*this);
    return *this;
  }
  ~ColumnMap() { release(block_); }
  void swap(ColumnMap& other) noexcept { std::swap(block_, other.block_); }

  std::size_t size() const { return block_ ? block_->size : 0; }
  bool empty() const { return size() == 0; }
  void reserve(std::size_t n) {
    if (n > capacity()) own(n);
  }
  iterator begin() { return own_items(); }
  iterator end() { return own_items() + size(); }
  const_iterator begin() const { return items(); }
  const_iterator end() const { return items() + size(); }

  bool contains(std::string_view key) const { return find(key) != nullptr; }
  const V* find(std::string_view key) const {
    for (const value_type& item : *this)
      if (item.first.str() == key) return &item.second;
    return nullptr;
  }
  V* find(std::string_view key) {
    const std::size_t at = index_of_text(key);
    return at == NONE ? nullptr : &own_items()[at].second;
  }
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
    if (const std::size_t at = index_of(key); at != NONE) return own_items()[at].second;
    return append(key, V{});
  }
  // Returns true when the key was new.
  bool insert_or_assign(const ColumnKey& key, V value) {
    if (const std::size_t at = index_of(key); at != NONE) {
      own_items()[at].second = std::move(value);
      return false;
    }
    append(key, std::move(value));
    return true;
  }
  // Inserts only when the key is new; returns true when it did.
  bool insert(const ColumnKey& key, V value) {
    if (index_of(key) != NONE) return false;
    append(key, std::move(value));
    return true;
  }
  bool erase(std::string_view key) {
    std::size_t at = index_of_text(key);
    if (at == NONE) return false;
    value_type* item = own_items();
    const std::size_t n = size();
    for (; at + 1 < n; ++at) item[at] = std::move(item[at + 1]);
    item[n - 1].~value_type();
    --block_->size;
    return true;
  }
  void clear() { ColumnMap().swap(*this); }
  std::vector<std::string> keys() const {
    std::vector<std::string> out;
    out.reserve(size());
    for (const value_type& item : *this) out.push_back(item.first.str());
    return out;
  }
  bool operator==(const ColumnMap& other) const {
    if (block_ == other.block_) return true;
    return size() == other.size() && std::equal(begin(), end(), other.begin());
  }
  // Whether this map and another share their entries (for tests).
  bool shares_with(const ColumnMap& other) const { return block_ && block_ == other.block_; }

 private:
  static constexpr std::size_t NONE = static_cast<std::size_t>(-1);

  // The count, the sizes and then the entries, in one allocation.
  struct Block {
    std::atomic<std::size_t> refs{1};
    std::size_t size = 0;
    std::size_t capacity = 0;
    value_type* items() { return reinterpret_cast<value_type*>(reinterpret_cast<char*>(this) + ITEMS_AT); }
  };
  static constexpr std::size_t ITEMS_AT = (sizeof(Block) + alignof(value_type) - 1) / alignof(value_type) * alignof(value_type);

  static Block* allocate(std::size_t capacity) {
    constexpr std::size_t ALIGN = alignof(Block) > alignof(value_type) ? alignof(Block) : alignof(value_type);
    void* memory = ::operator new(ITEMS_AT + capacity * sizeof(value_type), std::align_val_t(ALIGN));
    Block* block = new (memory) Block;
    block->capacity = capacity;
    return block;
  }
  static void release(Block* block) noexcept {
    if (!block || block->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    value_type* item = block->items();
    for (std::size_t i = 0; i < block->size; ++i) item[i].~value_type();
    constexpr std::size_t ALIGN = alignof(Block) > alignof(value_type) ? alignof(Block) : alignof(value_type);
    block->~Block();
    ::operator delete(static_cast<void*>(block), std::align_val_t(ALIGN));
  }

  std::size_t capacity() const { return block_ ? block_->capacity : 0; }
  const value_type* items() const { return block_ ? block_->items() : nullptr; }

  // Makes the block this map's own, with room for at least `room` entries; entries are copied
  // from a shared block and moved from an own one that is too small.
  void own(std::size_t room) {
    const bool shared = block_ && block_->refs.load(std::memory_order_acquire) != 1;
    if (!shared && room <= capacity()) return;
    Block* fresh = allocate(std::max(room, size()));
    value_type* to = fresh->items();
    value_type* from = block_ ? block_->items() : nullptr;
    try {
      for (; fresh->size < size(); ++fresh->size) {
        if (shared) new (to + fresh->size) value_type(from[fresh->size]);
        else new (to + fresh->size) value_type(std::move(from[fresh->size]));
      }
    } catch (...) {
      release(fresh);
      throw;
    }
    release(block_);
    block_ = fresh;
  }
  value_type* own_items() {
    if (!block_) return nullptr;
    own(capacity());
    return block_->items();
  }
  std::size_t index_of(const ColumnKey& key) const {
    const value_type* item = items();
    for (std::size_t i = 0; i < size(); ++i)
      if (item[i].first == key) return i;
    return NONE;
  }
  std::size_t index_of_text(std::string_view key) const {
    const value_type* item = items();
    for (std::size_t i = 0; i < size(); ++i)
      if (item[i].first.str() == key) return i;
    return NONE;
  }
  V& append(const ColumnKey& key, V value) {
    const std::size_t n = size();
    own(n < capacity() ? capacity() : std::max<std::size_t>(4, n * 2));
    value_type* slot = block_->items() + n;
    new (slot) value_type(key, std::move(value));
    ++block_->size;
    return slot->second;
  }

  Block* block_ = nullptr;
};

}  // namespace core
