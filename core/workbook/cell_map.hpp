#pragma once
// A compact insertion-ordered map from column keys to cell values, for the many rows of a sheet.
// A value is held as a small record (its alternative and eight bytes: the value itself when it fits,
// else where its bytes lie in a text pool of the map), and a map's keys, records and texts live in
// one allocation that copies of the map share until one of them changes. Values are handed out by
// value; what a map holds reads back exactly (numbers bit for bit, texts with any bytes).
#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/base/column_map.hpp"
#include "core/base/ordered_map.hpp"
#include "core/xlsx/value.hpp"

namespace core {

namespace cell_map_detail {

// How one alternative of a value is held: `pooled` says whether its bytes are in the pool (the
// record then holds their offset and length), `size` is the pool bytes it needs, `put` writes it
// and returns the record's payload, `get` reads it back and `same` compares two held values.
template <class T, class = void>
struct Slot;

inline std::uint64_t place(std::uint32_t offset, std::size_t length) {
  return offset | (static_cast<std::uint64_t>(length) << 32);
}
inline std::uint32_t offset_of(std::uint64_t payload) { return static_cast<std::uint32_t>(payload); }
inline std::uint32_t length_of(std::uint64_t payload) { return static_cast<std::uint32_t>(payload >> 32); }
inline std::string_view bytes_of(std::uint64_t payload, const char* pool) {
  return {pool + offset_of(payload), length_of(payload)};
}
inline std::uint64_t put_bytes(std::string_view bytes, char* pool, std::uint32_t offset) {
  if (!bytes.empty()) std::memcpy(pool + offset, bytes.data(), bytes.size());
  return place(offset, bytes.size());
}

template <>
struct Slot<std::monostate> {
  static constexpr bool pooled = false;
  static std::size_t size(const std::monostate&) { return 0; }
  static std::uint64_t put(const std::monostate&, char*, std::uint32_t) { return 0; }
  static std::monostate get(std::uint64_t, const char*) { return {}; }
  static bool same(std::uint64_t, const char*, std::uint64_t, const char*) { return true; }
};

// Small plain values (flags, integers, doubles, durations) are held in the record itself.
template <class T>
struct Slot<T, std::enable_if_t<std::is_trivially_copyable_v<T> && sizeof(T) <= 8 && !std::is_empty_v<T>>> {
  static constexpr bool pooled = false;
  static std::size_t size(const T&) { return 0; }
  static std::uint64_t put(const T& value, char*, std::uint32_t) {
    std::uint64_t out = 0;
    std::memcpy(&out, &value, sizeof(T));
    return out;
  }
  static T get(std::uint64_t payload, const char*) {
    T out;
    std::memcpy(static_cast<void*>(&out), &payload, sizeof(T));
    return out;
  }
  static bool same(std::uint64_t a, const char* pa, std::uint64_t b, const char* pb) { return get(a, pa) == get(b, pb); }
};

// Larger plain values (dates, times) are held as their bytes in the pool.
template <class T>
struct Slot<T, std::enable_if_t<std::is_trivially_copyable_v<T> && (sizeof(T) > 8)>> {
  static constexpr bool pooled = true;
  static std::size_t size(const T&) { return sizeof(T); }
  static std::uint64_t put(const T& value, char* pool, std::uint32_t offset) {
    return put_bytes({reinterpret_cast<const char*>(&value), sizeof(T)}, pool, offset);
  }
  static T get(std::uint64_t payload, const char* pool) {
    T out;
    std::memcpy(static_cast<void*>(&out), pool + offset_of(payload), sizeof(T));
    return out;
  }
  static bool same(std::uint64_t a, const char* pa, std::uint64_t b, const char* pb) { return get(a, pa) == get(b, pb); }
};

template <>
struct Slot<std::string> {
  static constexpr bool pooled = true;
  static std::size_t size(const std::string& value) { return value.size(); }
  static std::uint64_t put(const std::string& value, char* pool, std::uint32_t offset) {
    return put_bytes(value, pool, offset);
  }
  static std::string get(std::uint64_t payload, const char* pool) { return std::string(bytes_of(payload, pool)); }
  static bool same(std::uint64_t a, const char* pa, std::uint64_t b, const char* pb) {
    return bytes_of(a, pa) == bytes_of(b, pb);
  }
};

template <>
struct Slot<xlsx::ErrorValue> {
  static constexpr bool pooled = true;
  static std::size_t size(const xlsx::ErrorValue& value) { return value.code.size(); }
  static std::uint64_t put(const xlsx::ErrorValue& value, char* pool, std::uint32_t offset) {
    return put_bytes(value.code, pool, offset);
  }
  static xlsx::ErrorValue get(std::uint64_t payload, const char* pool) {
    return xlsx::ErrorValue{std::string(bytes_of(payload, pool))};
  }
  static bool same(std::uint64_t a, const char* pa, std::uint64_t b, const char* pb) {
    return bytes_of(a, pa) == bytes_of(b, pb);
  }
};

// A list of texts: its count, then each text's length and bytes (lengths as four bytes each).
template <>
struct Slot<std::vector<std::string>> {
  static constexpr bool pooled = true;
  static std::size_t size(const std::vector<std::string>& value) {
    std::size_t out = 4;
    for (const std::string& text : value) out += 4 + text.size();
    return out;
  }
  static std::uint64_t put(const std::vector<std::string>& value, char* pool, std::uint32_t offset) {
    char* at = pool + offset;
    const auto count = static_cast<std::uint32_t>(value.size());
    std::memcpy(at, &count, 4);
    at += 4;
    for (const std::string& text : value) {
      const auto length = static_cast<std::uint32_t>(text.size());
      std::memcpy(at, &length, 4);
      if (length) std::memcpy(at + 4, text.data(), length);
      at += 4 + length;
    }
    return place(offset, static_cast<std::size_t>(at - (pool + offset)));
  }
  static std::vector<std::string> get(std::uint64_t payload, const char* pool) {
    const char* at = pool + offset_of(payload);
    std::uint32_t count = 0;
    std::memcpy(&count, at, 4);
    at += 4;
    std::vector<std::string> out;
    out.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint32_t length = 0;
      std::memcpy(&length, at, 4);
      out.emplace_back(at + 4, length);
      at += 4 + length;
    }
    return out;
  }
  // The encoding is one per list: equal lists have equal bytes.
  static bool same(std::uint64_t a, const char* pa, std::uint64_t b, const char* pb) {
    return bytes_of(a, pa) == bytes_of(b, pb);
  }
};

// The alternatives of a value type: a variant's own, or the type alone.
template <class V>
struct Codec {
  using Alternatives = std::variant<V>;
  static std::size_t index(const V&) { return 0; }
  template <std::size_t I>
  static const V& alternative(const V& value) { return value; }
  template <std::size_t I, class T>
  static V make(T&& value) { return V(std::forward<T>(value)); }
};

template <class... Ts>
struct Codec<std::variant<Ts...>> {
  using V = std::variant<Ts...>;
  using Alternatives = V;
  static std::size_t index(const V& value) { return value.index(); }
  template <std::size_t I>
  static const auto& alternative(const V& value) { return *std::get_if<I>(&value); }
  template <std::size_t I, class T>
  static V make(T&& value) { return V(std::in_place_index<I>, std::forward<T>(value)); }
};

template <class V>
struct Table {
  using C = Codec<V>;
  using A = typename C::Alternatives;
  static constexpr std::size_t COUNT = std::variant_size_v<A>;
  template <std::size_t I>
  using Alt = std::variant_alternative_t<I, A>;

  template <std::size_t... I>
  static constexpr std::array<bool, COUNT> pooled_list(std::index_sequence<I...>) {
    return {Slot<Alt<I>>::pooled...};
  }
  static constexpr std::array<bool, COUNT> POOLED = pooled_list(std::make_index_sequence<COUNT>());

  template <std::size_t I>
  static std::size_t size_at(const V& value) { return Slot<Alt<I>>::size(C::template alternative<I>(value)); }
  template <std::size_t I>
  static std::uint64_t put_at(const V& value, char* pool, std::uint32_t offset) {
    return Slot<Alt<I>>::put(C::template alternative<I>(value), pool, offset);
  }
  template <std::size_t I>
  static V get_at(std::uint64_t payload, const char* pool) {
    return C::template make<I>(Slot<Alt<I>>::get(payload, pool));
  }
  template <std::size_t I>
  static bool same_at(std::uint64_t a, const char* pa, std::uint64_t b, const char* pb) {
    return Slot<Alt<I>>::same(a, pa, b, pb);
  }

  using SizeFn = std::size_t (*)(const V&);
  using PutFn = std::uint64_t (*)(const V&, char*, std::uint32_t);
  using GetFn = V (*)(std::uint64_t, const char*);
  using SameFn = bool (*)(std::uint64_t, const char*, std::uint64_t, const char*);
  template <std::size_t... I>
  static constexpr std::array<SizeFn, COUNT> sizes(std::index_sequence<I...>) { return {&size_at<I>...}; }
  template <std::size_t... I>
  static constexpr std::array<PutFn, COUNT> puts(std::index_sequence<I...>) { return {&put_at<I>...}; }
  template <std::size_t... I>
  static constexpr std::array<GetFn, COUNT> gets(std::index_sequence<I...>) { return {&get_at<I>...}; }
  template <std::size_t... I>
  static constexpr std::array<SameFn, COUNT> sames(std::index_sequence<I...>) { return {&same_at<I>...}; }
  static constexpr std::array<SizeFn, COUNT> SIZE = sizes(std::make_index_sequence<COUNT>());
  static constexpr std::array<PutFn, COUNT> PUT = puts(std::make_index_sequence<COUNT>());
  static constexpr std::array<GetFn, COUNT> GET = gets(std::make_index_sequence<COUNT>());
  static constexpr std::array<SameFn, COUNT> SAME = sames(std::make_index_sequence<COUNT>());

  // The alternative that holds a text, or COUNT when none does.
  template <std::size_t... I>
  static constexpr std::size_t text_index(std::index_sequence<I...>) {
    std::size_t out = COUNT;
    ((out = out == COUNT && std::is_same_v<Alt<I>, std::string> ? I : out), ...);
    return out;
  }
  static constexpr std::size_t TEXT = text_index(std::make_index_sequence<COUNT>());
};

}  // namespace cell_map_detail

template <class V>
class CellMap {
  using Table = cell_map_detail::Table<V>;
  using Codec = cell_map_detail::Codec<V>;
  static_assert(Table::COUNT <= 256, "a record's alternative is one byte");

 public:
  using value_type = std::pair<ColumnKey, V>;

  // Iterates the entries in order, each handed out as a (key, value) pair.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = CellMap::value_type;
    using difference_type = std::ptrdiff_t;
    using reference = value_type;
    struct pointer {
      value_type item;
      const value_type* operator->() const { return &item; }
    };
    const_iterator() = default;
    value_type operator*() const { return {map_->key_at(at_), map_->value_at(at_)}; }
    pointer operator->() const { return {**this}; }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++at_;
      return old;
    }
    bool operator==(const const_iterator& other) const { return at_ == other.at_; }
    bool operator!=(const const_iterator& other) const { return at_ != other.at_; }

   private:
    friend class CellMap;
    const_iterator(const CellMap* map, std::size_t at) : map_(map), at_(at) {}
    const CellMap* map_ = nullptr;
    std::size_t at_ = 0;
  };
  using iterator = const_iterator;

  CellMap() = default;
  CellMap(std::initializer_list<value_type> items) {
    for (const auto& item : items) insert_or_assign(item.first, item.second);
  }
  // The same entries, in the same order.
  explicit CellMap(const OrderedMap<std::string, V>& map) {
    reserve(map.size());
    for (const auto& [key, value] : map) insert_or_assign(ColumnKey(key), value);
  }
  CellMap(const CellMap& other) noexcept : block_(other.block_) {
    if (block_) block_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  CellMap(CellMap&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  CellMap& operator=(const CellMap& other) noexcept {
    CellMap(other).swap(*this);
    return *this;
  }
  CellMap& operator=(CellMap&& other) noexcept {
    CellMap(std::move(other)).swap(*this);
    return *this;
  }
  ~CellMap() { release(block_); }
  void swap(CellMap& other) noexcept { std::swap(block_, other.block_); }

  std::size_t size() const { return block_ ? block_->size : 0; }
  bool empty() const { return size() == 0; }
  // Room for `entries` entries and `text_bytes` more bytes of texts, so that filling the map up to
  // them allocates nothing more.
  void reserve(std::size_t entries, std::size_t text_bytes = 0) {
    if (entries > capacity() || text_bytes > room_left()) own(std::max(entries, capacity()), pool_used() + text_bytes);
  }
  // The bytes of texts that holding `value` takes (what reserve counts).
  static std::size_t text_bytes(const V& value) { return Table::SIZE[Codec::index(value)](value); }

  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  // The entry at a place in order (for a reader that walks the entries by place).
  ColumnKey key_at(std::size_t at) const { return block_->keys()[at]; }
  V value_at(std::size_t at) const {
    const std::uint64_t payload = block_->payloads()[at];
    return Table::GET[block_->tags()[at]](payload, block_->pool());
  }
  // The alternative the value at a place holds (its variant index).
  std::size_t index_at(std::size_t at) const { return block_->tags()[at]; }
  // The bytes of the text at a place, read where the map holds them, or none when the value there
  // is not a text; valid until the map changes.
  std::optional<std::string_view> text_at(std::size_t at) const {
    if (block_->tags()[at] != Table::TEXT) return std::nullopt;
    return cell_map_detail::bytes_of(block_->payloads()[at], block_->pool());
  }
  // The place of a key, or none.
  std::optional<std::size_t> place(std::string_view key) const {
    const std::size_t at = index_of(key);
    if (at == NONE) return std::nullopt;
    return at;
  }

  bool contains(std::string_view key) const { return index_of(key) != NONE; }
  std::optional<V> find(std::string_view key) const {
    const std::size_t at = index_of(key);
    if (at == NONE) return std::nullopt;
    return value_at(at);
  }
  // The text held under a key, without a copy (see text_at): none when the key is absent or its
  // value is not a text.
  std::optional<std::string_view> find_text(std::string_view key) const {
    const std::size_t at = index_of(key);
    if (at == NONE) return std::nullopt;
    return text_at(at);
  }
  V at(std::string_view key) const {
    const std::size_t at = index_of(key);
    if (at == NONE) throw std::out_of_range("CellMap::at: key not found");
    return value_at(at);
  }
  // Returns true when the key was new.
  bool insert_or_assign(const ColumnKey& key, const V& value) {
    if (const std::size_t at = index_of_key(key); at != NONE) {
      set_at(at, value);
      return false;
    }
    append(key, value);
    return true;
  }
  // Inserts only when the key is new; returns true when it did.
  bool insert(const ColumnKey& key, const V& value) {
    if (index_of_key(key) != NONE) return false;
    append(key, value);
    return true;
  }
  // Appends an entry for a key the map does not hold (the caller knows that it is new).
  void push_back(const ColumnKey& key, const V& value) { append(key, value); }
  bool erase(std::string_view key) {
    const std::size_t at = index_of(key);
    if (at == NONE) return false;
    own(capacity(), pool_used());
    const std::size_t rest = size() - at - 1;
    std::memmove(block_->keys() + at, block_->keys() + at + 1, rest * sizeof(ColumnKey));
    std::memmove(block_->payloads() + at, block_->payloads() + at + 1, rest * sizeof(std::uint64_t));
    std::memmove(block_->tags() + at, block_->tags() + at + 1, rest);
    --block_->size;
    return true;
  }
  void clear() { CellMap().swap(*this); }
  std::vector<std::string> keys() const {
    std::vector<std::string> out;
    out.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) out.push_back(block_->keys()[i].str());
    return out;
  }
  bool operator==(const CellMap& other) const {
    if (block_ == other.block_) return true;
    if (size() != other.size()) return false;
    for (std::size_t i = 0; i < size(); ++i) {
      const std::uint8_t tag = block_->tags()[i];
      if (!(block_->keys()[i] == other.block_->keys()[i]) || tag != other.block_->tags()[i] ||
          !Table::SAME[tag](block_->payloads()[i], block_->pool(), other.block_->payloads()[i], other.block_->pool()))
        return false;
    }
    return true;
  }
  bool operator!=(const CellMap& other) const { return !(*this == other); }
  // Whether this map and another share their entries (for tests).
  bool shares_with(const CellMap& other) const { return block_ && block_ == other.block_; }

 private:
  static constexpr std::size_t NONE = static_cast<std::size_t>(-1);
  static constexpr std::size_t POOL_LIMIT = std::numeric_limits<std::uint32_t>::max();

  // The count and sizes, then the keys, the payloads, the alternatives and the pool, in one
  // allocation. Everything in it is plain bytes, so that a block is copied as such.
  struct Block {
    std::atomic<std::uint32_t> refs{1};
    std::uint32_t size = 0;
    std::uint32_t capacity = 0;
    std::uint32_t used = 0;  // pool bytes written
    std::uint32_t room = 0;  // pool bytes available
    static constexpr std::size_t KEYS_AT = 24;
    char* base() { return reinterpret_cast<char*>(this); }
    const char* base() const { return reinterpret_cast<const char*>(this); }
    ColumnKey* keys() { return reinterpret_cast<ColumnKey*>(base() + KEYS_AT); }
    const ColumnKey* keys() const { return reinterpret_cast<const ColumnKey*>(base() + KEYS_AT); }
    std::uint64_t* payloads() { return reinterpret_cast<std::uint64_t*>(base() + KEYS_AT + capacity * sizeof(ColumnKey)); }
    const std::uint64_t* payloads() const {
      return reinterpret_cast<const std::uint64_t*>(base() + KEYS_AT + capacity * sizeof(ColumnKey));
    }
    std::uint8_t* tags() { return reinterpret_cast<std::uint8_t*>(payloads() + capacity); }
    const std::uint8_t* tags() const { return reinterpret_cast<const std::uint8_t*>(payloads() + capacity); }
    char* pool() { return reinterpret_cast<char*>(tags() + capacity); }
    const char* pool() const { return reinterpret_cast<const char*>(tags() + capacity); }
  };
  static_assert(sizeof(Block) <= Block::KEYS_AT && alignof(Block) <= 8);
  static_assert(std::is_trivially_copyable_v<ColumnKey> && sizeof(ColumnKey) == 8);

  static std::size_t bytes_for(std::size_t capacity, std::size_t room) {
    return Block::KEYS_AT + capacity * (sizeof(ColumnKey) + sizeof(std::uint64_t) + 1) + room;
  }
  static Block* allocate(std::size_t capacity, std::size_t room) {
    if (capacity > POOL_LIMIT || room > POOL_LIMIT) throw std::length_error("CellMap: too large");
    Block* block = new (::operator new(bytes_for(capacity, room))) Block;
    block->capacity = static_cast<std::uint32_t>(capacity);
    block->room = static_cast<std::uint32_t>(room);
    return block;
  }
  static void release(Block* block) noexcept {
    if (!block || block->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    block->~Block();
    ::operator delete(static_cast<void*>(block));
  }

  std::size_t capacity() const { return block_ ? block_->capacity : 0; }
  std::size_t pool_used() const { return block_ ? block_->used : 0; }
  std::size_t room_left() const { return block_ ? block_->room - block_->used : 0; }

  // The pool bytes the entries in use take (texts replaced or erased since the last copy aside).
  std::size_t live_bytes() const {
    std::size_t out = 0;
    for (std::size_t i = 0; i < size(); ++i)
      if (Table::POOLED[block_->tags()[i]]) out += cell_map_detail::length_of(block_->payloads()[i]);
    return out;
  }

  // Makes the block this map's own, with room for at least `entries` entries and `pool` bytes of
  // pool. A fresh block holds the entries with only the texts in use, packed.
  void own(std::size_t entries, std::size_t pool) {
    const bool shared = block_ && block_->refs.load(std::memory_order_acquire) != 1;
    if (block_ && !shared && entries <= block_->capacity && pool <= block_->room) return;
    const std::size_t live = block_ ? live_bytes() : 0;
    const std::size_t n = size();
    Block* fresh = allocate(std::max(entries, n), std::max(pool - std::min(pool, pool_used()) + live, live));
    if (block_) {
      std::memcpy(static_cast<void*>(fresh->keys()), block_->keys(), n * sizeof(ColumnKey));
      std::memcpy(fresh->tags(), block_->tags(), n);
      std::uint32_t used = 0;
      for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t payload = block_->payloads()[i];
        if (Table::POOLED[block_->tags()[i]])
          payload = cell_map_detail::put_bytes(cell_map_detail::bytes_of(payload, block_->pool()), fresh->pool(), used);
        used += Table::POOLED[block_->tags()[i]] ? cell_map_detail::length_of(payload) : 0;
        fresh->payloads()[i] = payload;
      }
      fresh->size = static_cast<std::uint32_t>(n);
      fresh->used = used;
    }
    release(block_);
    block_ = fresh;
  }

  // Writes a value at a place whose key is set, the block being own and with room for its bytes.
  void write(std::size_t at, const V& value, std::size_t bytes) {
    const std::size_t tag = Codec::index(value);
    block_->payloads()[at] = Table::PUT[tag](value, block_->pool(), block_->used);
    block_->tags()[at] = static_cast<std::uint8_t>(tag);
    block_->used += static_cast<std::uint32_t>(bytes);
  }
  // Makes the block this map's own with room for `entries` entries and `bytes` more pool bytes;
  // a block that must grow gets some room to spare.
  void make_room(std::size_t entries, std::size_t bytes) {
    if (bytes > POOL_LIMIT) throw std::length_error("CellMap: too large");
    if (block_ && entries <= capacity() && bytes <= room_left()) {
      own(capacity(), block_->room);
      return;
    }
    const std::size_t grown = entries <= capacity() ? capacity() : std::max({entries, std::size_t{4}, capacity() * 2});
    const std::size_t extra = bytes <= room_left() ? room_left() : bytes + (block_ ? live_bytes() / 2 : 0);
    own(grown, pool_used() + extra);
  }
  void set_at(std::size_t at, const V& value) {
    const std::size_t bytes = text_bytes(value);
    make_room(size(), bytes);
    write(at, value, bytes);
  }
  void append(const ColumnKey& key, const V& value) {
    const std::size_t bytes = text_bytes(value);
    make_room(size() + 1, bytes);
    const std::size_t at = block_->size;
    new (block_->keys() + at) ColumnKey(key);
    write(at, value, bytes);
    ++block_->size;
  }
  // Equal keys are the same key.
  std::size_t index_of_key(const ColumnKey& key) const {
    const std::size_t n = size();
    for (std::size_t i = 0; i < n; ++i)
      if (block_->keys()[i] == key) return i;
    return NONE;
  }
  // Keys are matched by identity first (a ColumnKey passed as text keeps its interned bytes), then by text.
  std::size_t index_of(std::string_view key) const {
    if (!block_) return NONE;
    const ColumnKey* keys = block_->keys();
    const std::size_t n = block_->size;
    for (std::size_t i = 0; i < n; ++i)
      if (keys[i].str().data() == key.data() && keys[i].str().size() == key.size()) return i;
    for (std::size_t i = 0; i < n; ++i)
      if (std::string_view(keys[i].str()) == key) return i;
    return NONE;
  }

  Block* block_ = nullptr;
};

}  // namespace core
