/*
 * Keeps a table of settings, each with a default and a test, and reads or rewrites one JSON file
 * against it. A read looks the key up in the table, loads the whole file and passes the stored
 * value through that key's test, falling back to the default when the value is absent or fails. An
 * update checks its keys, merges the new values into the object just loaded and writes the result
 * back. Tests apply only on the way out, so a bad stored value stays in the file but is not handed
 * out.
 */
#include "core/project/app_config.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <system_error>

#include "core/base/atomic_file.hpp"
#include "core/base/json_text.hpp"
#include "core/base/text.hpp"
#include "core/i18n/app_paths.hpp"

namespace core::app_config {

namespace {

namespace fs = std::filesystem;
using Validator = std::function<bool(const Value&)>;

bool is_text(const Value& v) { return v.is_string(); }
bool is_integer(const Value& v) { return v.is_number_integer(); }  // never a bool or a float

Validator one_of(std::vector<std::string> choices) {
  return [choices = std::move(choices)](const Value& v) {
    // The type test must come first, because get_ref throws when the value is not a string.
    if (!v.is_string()) return false;
    for (const auto& c : choices)
      if (v.get_ref<const std::string&>() == c) return true;
    return false;
  };
}

// Bounds are inclusive and hi must not be negative, since it is cast to unsigned. The JSON parser
// stores non-negative numbers as unsigned, so these are compared unsigned: 18446744073709551615
// converted to a signed integer would become -1. A float such as 120.0 is refused.
bool integer_between(const Value& v, std::int64_t lo, std::int64_t hi) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= static_cast<std::uint64_t>(hi) &&
                                     v.get<std::uint64_t>() >= static_cast<std::uint64_t>(std::max<std::int64_t>(lo, 0));
  if (!v.is_number_integer()) return false;
  const auto n = v.get<std::int64_t>();
  return n >= lo && n <= hi;
}

// The fallback is returned without being tested, so it has to pass its own test.
struct Setting {
  const char* key;
  Value fallback;
  Validator valid;
};

// Built once at the first call and unchanged afterwards, so pointers to its entries stay good for
// the life of the program. The order here is also the order of defaults().
const std::vector<Setting>& settings() {
  static const std::vector<Setting> table = [] {
    const auto boolean = [](const Value& v) { return v.is_boolean(); };
    const auto object = [](const Value& v) { return v.is_object(); };
    std::vector<Setting> t;
    t.push_back({"language", "en", [](const Value& v) { return v.is_string() && !v.get_ref<const std::string&>().empty(); }});
    t.push_back({"recent_files", Value::array(), [](const Value& v) {
                   // One item that is not a string fails the whole list, and the reader then gets
                   // the empty default.
                   if (!v.is_array()) return false;
                   for (const auto& item : v)
                     if (!item.is_string()) return false;
                   return true;
                 }});
    t.push_back({"solver_mode", "normal", one_of({"fast", "normal", "exhaustive"})});
    // 10 and 3600 pass; 9 and 3601 give the default of 120.
    t.push_back({"solver_timeout_s", 120, [](const Value& v) { return integer_between(v, 10, 3600); }});
    t.push_back({"export_folder", "", is_text});
    // The empty text is listed as a choice because it is the default and must stay storable.
    t.push_back({"export_paper", "", one_of({"", "letter", "oficio", "legal", "a4"})});
    t.push_back({"export_color", true, boolean});
    t.push_back({"export_grayscale", false, boolean});
    t.push_back({"export_pattern", "{type}_{entity}_{year}",
                 [](const Value& v) { return v.is_string() && !text::is_blank(v.get_ref<const std::string&>()); }});
    t.push_back({"grid_names", "short", one_of({"short", "full"})});
    t.push_back({"class_detail_open", true, boolean});
    t.push_back({"list_sort", Value::object(), object});
    t.push_back({"subject_palette", "normal", one_of({"vivid", "normal", "soft", "gray"})});
    t.push_back({"window_geometry", "", is_text});
    t.push_back({"window_zoomed", true, boolean});
    t.push_back({"window_monitor", Value::array(), [](const Value& v) {
                   // Either no monitor is stored or exactly four integers are; any other length
                   // fails.
                   if (!v.is_array() || (!v.empty() && v.size() != 4)) return false;
                   for (const auto& item : v)
                     if (!is_integer(item)) return false;
                   return true;
                 }});
    t.push_back({"guide_progress", Value::object(), [](const Value& v) {
                   if (!v.is_object()) return false;
                   // Iterating a JSON object visits its member values, so this requires every
                   // member to be an object itself.
                   for (const auto& item : v)
                     if (!item.is_object()) return false;
                   return true;
                 }});
    t.push_back({"guide_strip", "", one_of({"", "open", "folded"})});
    return t;
  }();
  return table;
}

// Returns null for an unknown key; the public functions turn that into KeyError.
const Setting* find_setting(std::string_view key) {
  for (const auto& s : settings())
    if (key == s.key) return &s;
  return nullptr;
}

// A missing value and an invalid one are treated alike. A stored solver_timeout_s of 5 gives 120,
// while the 5 remains in the file.
Value resolve(const Value& data, const Setting& s) {
  const auto it = data.find(s.key);
  if (it != data.end() && s.valid(*it)) return *it;
  return s.fallback;
}

// What reading the file gave.
struct Loaded {
  Value data = Value::object();
  int read_error = 0;  // set after a transient error: the file is still there, unread
};

// 0 when read, ENOENT when there is no file, another errno when reading failed.
int read_all(const fs::path& path, std::string& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      // A signal interrupted the read before any data arrived, so it is simply tried again.
      if (errno == EINTR) continue;
      // Kept before closing, since close may overwrite errno.
      const int error = errno;
      ::close(fd);
      return error;
    }
    if (n == 0) break;
    // A read may return less than the buffer holds, so pieces are gathered until one returns 0.
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return 0;
}

// Reads the stored object. A file whose content is not a JSON object in UTF-8 is set aside as
// config.json.corrupt; a file that cannot be read at all (no access, an I/O error) stays where it
// is: that may pass, and renaming it would lose every setting at the next update.
Loaded load(const fs::path& path) {
  Loaded result;
  std::string bytes;
  const int error = read_all(path, bytes);
  // No file yet is a normal state: the empty object makes every key take its default.
  if (error == ENOENT) return result;
  if (error != 0) {
    result.read_error = error;
    return result;
  }
  // The byte order mark needs its own test: it is valid UTF-8 and the JSON parser would skip it
  // silently.
  bool good = text::is_valid_utf8(bytes) && bytes.rfind("\xEF\xBB\xBF", 0) != 0;
  if (good) {
    // With exceptions off, a syntax error gives a discarded value, which is not an object; an
    // empty file ends up here too.
    Value parsed = Value::parse(bytes, nullptr, /*allow_exceptions=*/false);
    good = parsed.is_object();
    if (good) result.data = std::move(parsed);
  }
  if (!good) {
    fs::path aside = path;
    // Appends to the full name instead of replacing the extension. The rename takes the place of
    // an earlier file set aside under the same name.
    aside += ".corrupt";
    std::error_code ec;
    fs::rename(path, aside, ec);  // a failed rename leaves the file; defaults are used either way
  }
  return result;
}

}  // namespace

const Value& defaults() {
  static const Value table = [] {
    Value out = Value::object();
    for (const auto& s : settings()) out[s.key] = s.fallback;
    return out;
  }();
  return table;
}

bool is_valid(std::string_view key, const Value& value) {
  const Setting* s = find_setting(key);
  if (!s) throw KeyError("Unknown config key: " + std::string(key));
  return s->valid(value);
}

fs::path config_path() { return app_paths::data_dir() / "config.json"; }

Value get(std::string_view key) {
  const Setting* s = find_setting(key);
  if (!s) throw KeyError("Unknown config key: " + std::string(key));
  // The read error is not looked at here, so a file that cannot be read gives the default instead
  // of an exception.
  return resolve(load(config_path()).data, *s);
}

Value get_many(const std::vector<std::string>& keys) {
  const Loaded loaded = load(config_path());
  Value out = Value::object();
  for (const auto& key : keys) {
    const Setting* s = find_setting(key);
    if (!s) throw KeyError(key);
    // Assigning by key means a repeated key lands on the same member again.
    out[key] = resolve(loaded.data, *s);
  }
  return out;
}

void update(const Value& values) {
  if (!values.is_object()) throw std::invalid_argument("settings update needs an object");
  for (auto it = values.begin(); it != values.end(); ++it)
    if (!find_setting(it.key())) throw KeyError("Unknown config key: " + it.key());

  const fs::path path = config_path();
  Loaded loaded = load(path);
  // Without this stop, the empty object of a failed read would be written over the stored
  // settings.
  if (loaded.read_error)
    throw fs::filesystem_error("cannot read the settings file", path,
                               std::error_code(loaded.read_error, std::generic_category()));
  // A member already stored keeps its position in the file; a new one goes to the end.
  for (auto it = values.begin(); it != values.end(); ++it) loaded.data[it.key()] = it.value();
  write_file_atomic(path, json_text::indented(loaded.data));
}

}  // namespace core::app_config
