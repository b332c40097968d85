#include "core/i18n/i18n.hpp"

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

#include "core/base/logging.hpp"
#include "core/base/text.hpp"
#include "core/i18n/app_paths.hpp"
#include "core/i18n/message_format.hpp"

namespace core::i18n {

namespace {

namespace fs = std::filesystem;
using CatalogPtr = std::shared_ptr<const Catalog>;
using Levels = OrderedMap<std::string, std::string>;
using LevelsPtr = std::shared_ptr<const Levels>;

const CatalogPtr& empty_catalog() {
  static const CatalogPtr empty = std::make_shared<const Catalog>(Catalog::object());
  return empty;
}

struct State {
  std::mutex mutex;
  CatalogPtr active = empty_catalog();
  CatalogPtr fallback = empty_catalog();
  std::string language{FALLBACK_LANGUAGE};
  std::set<std::string, std::less<>> reported_missing;
  Institution institution;
  LevelsPtr levels = std::make_shared<const Levels>();
  std::map<std::string, CatalogPtr, std::less<>> cache;
  std::uint64_t revision = 0;  // grows with every change of the above that may change a text
};

struct DirOverride {
  std::mutex mutex;
  fs::path dir;
};

DirOverride& dir_override() {
  static DirOverride* d = new DirOverride();
  return *d;
}

State& state() {
  static State* s = new State();  // never destroyed: the export thread may still render at exit
  return *s;
}

std::shared_ptr<spdlog::logger> log() { return logging::get("core.i18n"); }

// Reads a catalogue file; an unreadable one (missing, no access, not UTF-8, a byte-order mark, not
// JSON) is logged and gives an empty catalogue, as does a root that is not an object (silently).
CatalogPtr read_catalog(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  if (in) bytes << in.rdbuf();
  const std::string content = bytes.str();
  if (!in || in.bad() || !text::is_valid_utf8(content) || content.rfind("\xEF\xBB\xBF", 0) == 0) {
    log()->warn("Could not read language file {}", path.string());
    return empty_catalog();
  }
  Catalog parsed = Catalog::parse(content, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) {
    log()->warn("Could not read language file {}", path.string());
    return empty_catalog();
  }
  if (!parsed.is_object()) return empty_catalog();
  return std::make_shared<const Catalog>(std::move(parsed));
}

// The file of a language, when the code may name one and the file exists.
std::optional<fs::path> catalog_file(std::string_view code) {
  if (!is_plain_code(code)) return std::nullopt;
  fs::path path = i18n_dir() / (std::string(code) + ".json");
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  return path;
}

const std::string* lookup(const Catalog& tree, std::string_view key) {
  const Catalog* node = &tree;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = key.find('.', start);
    const std::string part(key.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (!node->is_object()) return nullptr;
    const auto it = node->find(part);
    if (it == node->end()) return nullptr;
    node = &*it;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return node->is_string() ? &node->get_ref<const std::string&>() : nullptr;
}

// Loads the fallback catalogue while it is empty; returns it.
CatalogPtr ensure_fallback(State& s) {
  // Called with the lock held.
  if (s.fallback->empty()) {
    s.fallback = read_catalog(i18n_dir() / (std::string(FALLBACK_LANGUAGE) + ".json"));
    if (!s.fallback->empty()) ++s.revision;
  }
  return s.fallback;
}

// The cached catalogue of a language for translate() and catalog_translate().
CatalogPtr cached_catalog(State& s, std::string_view language) {
  // Called with the lock held. Codes that cannot name a file are not cached: they never read the
  // disk, and a workbook full of odd codes cannot grow the cache.
  if (!is_plain_code(language)) return empty_catalog();
  const auto it = s.cache.find(language);
  if (it != s.cache.end()) return it->second;
  // The fallback's and the active language's files are read already.
  if (language == FALLBACK_LANGUAGE && !s.fallback->empty()) return s.cache.emplace(std::string(language), s.fallback).first->second;
  if (language == s.language && !s.active->empty()) return s.cache.emplace(std::string(language), s.active).first->second;
  const auto file = catalog_file(language);
  CatalogPtr catalog = file ? read_catalog(*file) : empty_catalog();
  s.cache.emplace(std::string(language), catalog);
  return catalog;
}

struct Snapshot {
  CatalogPtr first;  // the active catalogue, or the asked language's
  CatalogPtr fallback;
  LevelsPtr levels;
  Institution institution;
};

// The institution parameters, each form's text from the first catalogue when non-empty, else the
// fallback's, for the school's kind and then for "school".
Params institution_params(const Snapshot& snap) {
  const auto find = [&](const std::string& key) -> std::string {
    const std::string* a = lookup(*snap.first, key);
    if (a && !a->empty()) return *a;
    const std::string* b = lookup(*snap.fallback, key);
    return b ? *b : std::string();
  };
  Params out;
  for (std::string_view form : INSTITUTION_FORMS) {
    std::string text = find("institution." + snap.institution.kind + "." + std::string(form));
    if (text.empty()) text = find("institution.school." + std::string(form));
    if (snap.institution.kind == "other") {
      std::string replaced;
      std::size_t pos = 0;
      for (std::size_t hit; (hit = text.find("{name}", pos)) != std::string::npos; pos = hit + 6)
        replaced += text.substr(pos, hit - pos) + snap.institution.custom;
      text = replaced + text.substr(pos);
    }
    out.set("inst_" + std::string(form), text);
  }
  return out;
}

Params with_institution(const std::string& text, const Params& params, const Snapshot& snap) {
  if (text.find("{inst_") == std::string::npos) return params;
  Params out = institution_params(snap);
  for (const auto& [name, value] : params) out.set(name, value);
  return out;
}

enum class Mode { interface, other_language };

// Fills a found text; bad parameters and malformed texts give the text unformatted.
std::string render(std::string_view key, const std::string& text, const Params& params, const Snapshot& snap,
                   Mode mode) {
  const Params all = with_institution(text, params, snap);
  if (all.empty()) return text;
  // The language's decimal and group marks (a language without them writes a point and a comma).
  const auto language_mark = [&](std::string_view name, std::string_view otherwise) -> std::string_view {
    const std::string* mark = lookup(*snap.first, name);
    if (!mark || mark->empty()) mark = lookup(*snap.fallback, name);
    return mark && !mark->empty() ? std::string_view(*mark) : otherwise;
  };
  try {
    return message_format::format(text, all, language_mark("format.decimal_mark", "."),
                                  language_mark("format.group_mark", ","));
  } catch (const message_format::BadParameters&) {
    if (mode == Mode::interface)
      log()->warn("Bad parameters for i18n key {}: {}", key, message_format::repr(all));
  } catch (const message_format::FormatError& e) {
    // A typo in a catalogue must not break the screen or the export that shows the text.
    log()->warn("Malformed text for i18n key {}: {}", key, e.what());
  }
  return text;
}

Snapshot interface_snapshot() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  ensure_fallback(s);
  return {s.active, s.fallback, s.levels, s.institution};
}

}  // namespace

fs::path i18n_dir() {
  {
    DirOverride& d = dir_override();
    std::lock_guard lock(d.mutex);
    if (!d.dir.empty()) return d.dir;
  }
  return app_paths::resource_path("i18n");
}

bool is_plain_code(std::string_view code) {
  if (code.empty()) return false;
  for (const char c : code) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

OrderedMap<std::string, std::string> available_languages() {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(i18n_dir(), ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (p.extension() == ".json" && is_plain_code(p.stem().string()) && p.stem().string().rfind('_', 0) != 0)
      files.push_back(p);
  }
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    return a.filename().string() < b.filename().string();
  });
  // Each catalogue's name is read again only when its file changed: parsing every catalogue on
  // each call costs far more than listing them.
  struct Known {
    fs::file_time_type written;
    std::uintmax_t size = 0;
    std::string name;
  };
  static std::mutex mutex;
  static std::map<fs::path, Known> known;
  OrderedMap<std::string, std::string> out;
  for (const auto& p : files) {
    const std::string code = p.stem().string();
    std::error_code stat_ec;
    const auto written = fs::last_write_time(p, stat_ec);
    const auto size = stat_ec ? 0 : fs::file_size(p, stat_ec);
    {
      std::lock_guard lock(mutex);
      const auto it = known.find(p);
      if (!stat_ec && it != known.end() && it->second.written == written && it->second.size == size) {
        out.insert_or_assign(code, it->second.name);
        continue;
      }
    }
    const CatalogPtr catalog = read_catalog(p);
    {
      // Read whole for its name: kept for the texts of that language, which are asked for next.
      State& s = state();
      std::lock_guard lock(s.mutex);
      if (!catalog->empty() && !s.cache.contains(code)) s.cache.emplace(code, catalog);
    }
    const std::string* found = lookup(*catalog, "_meta.language_name");
    const std::string name = found && !found->empty() ? *found : code;
    if (!stat_ec) {
      std::lock_guard lock(mutex);
      known.insert_or_assign(p, Known{written, size, name});
    }
    out.insert_or_assign(code, name);
  }
  return out;
}

void set_language(std::string_view code) {
  State& s = state();
  std::unique_lock lock(s.mutex);
  const CatalogPtr fallback = ensure_fallback(s);
  ++s.revision;
  if (code == FALLBACK_LANGUAGE) {
    s.active = fallback;
    s.language = std::string(FALLBACK_LANGUAGE);
    return;
  }
  lock.unlock();
  const auto file = catalog_file(code);
  const CatalogPtr catalog = file ? read_catalog(*file) : empty_catalog();
  lock.lock();
  ++s.revision;
  if (!catalog->empty()) {
    s.active = catalog;
    s.language = std::string(code);
  } else {
    s.active = s.fallback;
    s.language = std::string(FALLBACK_LANGUAGE);
  }
}

std::string current_language() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.language;
}

std::uint64_t texts_revision() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  ensure_fallback(s);  // a fallback missing until now and found on the disk is a change
  return s.revision;
}

bool has(std::string_view key) {
  const Snapshot snap = interface_snapshot();
  return lookup(*snap.first, key) || lookup(*snap.fallback, key);
}

void set_institution(std::string_view kind, std::string_view custom) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.institution = Institution{kind.empty() ? "school" : std::string(kind), std::string(custom)};
  ++s.revision;
}

Institution institution() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.institution;
}

void set_level_names(const OrderedMap<std::string, std::string>& names) {
  auto levels = std::make_shared<Levels>();
  for (const auto& [key, text] : names)
    if (!text.empty()) levels->insert_or_assign(key, text);
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.levels = std::move(levels);
  ++s.revision;
}

std::string catalog_text(std::string_view key) {
  const Snapshot snap = interface_snapshot();
  for (const CatalogPtr& c : {snap.first, snap.fallback})
    if (const std::string* text = lookup(*c, key); text && !text->empty()) return *text;
  return "[" + std::string(key) + "]";
}

std::string language_name(std::string_view code) {
  CatalogPtr catalog;
  {
    State& s = state();
    std::lock_guard lock(s.mutex);
    catalog = cached_catalog(s, code);
  }
  const std::string* found = lookup(*catalog, "_meta.language_name");
  return found && !found->empty() ? *found : std::string(code);
}

std::string catalog_translate(std::string_view language, std::string_view key) {
  CatalogPtr first, fallback;
  {
    State& s = state();
    std::lock_guard lock(s.mutex);
    fallback = ensure_fallback(s);
    first = cached_catalog(s, language);
  }
  for (const CatalogPtr& c : {first, fallback})
    if (const std::string* text = lookup(*c, key); text && !text->empty()) return *text;
  return "[" + std::string(key) + "]";
}

namespace {

// The plural form of a key that has only plural forms, chosen by the integer "count" among the
// parameters: key + "_one" for 1, key + "_other" else. Empty when the key needs no plural form.
std::string plural_form(const Snapshot& snap, std::string_view key, const Params& params) {
  const ParamValue* count = params.find("count");
  if (!count || !count->is_int()) return {};
  std::string form = std::string(key) + (count->as_int() == 1 ? "_one" : "_other");
  return lookup(*snap.first, form) || lookup(*snap.fallback, form) ? form : std::string();
}

}  // namespace

std::string t(std::string_view key, const Params& params) {
  const Snapshot snap = interface_snapshot();
  if (const std::string* level = snap.levels->find(std::string(key))) return *level;
  const std::string* text = lookup(*snap.first, key);
  if (!text) text = lookup(*snap.fallback, key);
  if (!text) {
    // Lines kept as a key and its parameters (log lines, findings) name the plural text by its base.
    if (const std::string form = plural_form(snap, key, params); !form.empty()) return t(form, params);
    bool first_time = false;
    {
      State& s = state();
      std::lock_guard lock(s.mutex);
      first_time = s.reported_missing.insert(std::string(key)).second;
    }
    if (first_time) log()->warn("Missing i18n key: {}", key);
    return "[" + std::string(key) + "]";
  }
  return render(key, *text, params, snap, Mode::interface);
}

std::string key_for(std::string_view key, const Params& params) {
  const Snapshot snap = interface_snapshot();
  if (snap.levels->find(std::string(key)) || lookup(*snap.first, key) || lookup(*snap.fallback, key))
    return std::string(key);
  if (std::string form = plural_form(snap, key, params); !form.empty()) return form;
  return std::string(key);
}

std::string tn(std::string_view key, std::int64_t count, const Params& params) {
  Params all{{"count", count}};
  for (const auto& [name, value] : params)
    if (name != "count") all.set(name, value);
  return t(std::string(key) + (count == 1 ? "_one" : "_other"), all);
}

std::string decimal(std::string_view number) {
  const std::string mark = t("format.decimal_mark");
  std::string out(number);
  // A missing key renders as "[key]": no mark of the language, the point stays.
  if (mark.empty() || mark.front() == '[' || mark == ".") return out;
  if (const std::size_t point = out.find('.'); point != std::string::npos) out.replace(point, 1, mark);
  return out;
}

std::string translate(std::string_view language, std::string_view key, const Params& params) {
  Snapshot snap;
  {
    State& s = state();
    std::lock_guard lock(s.mutex);
    snap.fallback = ensure_fallback(s);
    snap.first = cached_catalog(s, language);
    snap.levels = s.levels;
    snap.institution = s.institution;
  }
  if (const std::string* level = snap.levels->find(std::string(key))) return *level;
  const std::string* text = lookup(*snap.first, key);
  if (!text) text = lookup(*snap.fallback, key);
  if (!text) {
    if (const std::string form = plural_form(snap, key, params); !form.empty()) return translate(language, form, params);
    return "[" + std::string(key) + "]";
  }
  return render(key, *text, params, snap, Mode::other_language);
}

OrderedMap<std::string, Catalog> flatten(const Catalog& tree, std::string_view prefix) {
  OrderedMap<std::string, Catalog> out;
  if (!tree.is_object()) return out;
  for (auto it = tree.begin(); it != tree.end(); ++it) {
    const std::string full = std::string(prefix) + it.key();
    if (it.value().is_object()) {
      for (auto& [k, v] : flatten(it.value(), full + ".")) out.insert_or_assign(k, std::move(v));
    } else {
      out.insert_or_assign(full, it.value());
    }
  }
  return out;
}

void reset_for_tests(const fs::path& dir) {
  {
    DirOverride& d = dir_override();
    std::lock_guard lock(d.mutex);
    d.dir = dir;
  }
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.active = empty_catalog();
  s.fallback = empty_catalog();
  s.language = std::string(FALLBACK_LANGUAGE);
  s.reported_missing.clear();
  s.institution = Institution{};
  s.levels = std::make_shared<const Levels>();
  s.cache.clear();
  ++s.revision;
}

}  // namespace core::i18n
