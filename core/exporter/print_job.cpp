/*
 * Turns a print request into a PDF in the print folder and later clears such files away. pages
 * picks the sheets; write names the file, fills in the PDF options, renders the whole document in
 * memory and puts it on disk. clean recognises the files purely by the prefix and ending that
 * print_name gives them, so the three must change together. write and clean take the time from the
 * clock they are passed and the place from folder().
 */
#include "core/exporter/print_job.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <set>
#include <system_error>

#include "core/base/atomic_file.hpp"
#include "core/base/logging.hpp"
#include "core/base/text.hpp"
#include "core/base/write_errors.hpp"
#include "core/exporter/pdf_export.hpp"
#include "core/i18n/app_paths.hpp"

namespace core::exporter::print_job {

namespace {

namespace fs = std::filesystem;
namespace sh = core::exporter::sheets;
using SystemClock = std::chrono::system_clock;

// An empty Clock, which is the default argument, stands for the system clock.
SystemClock::time_point now(const Clock& clock) { return clock ? clock() : SystemClock::now(); }

std::tm local_time(SystemClock::time_point when) {
  const std::time_t t = SystemClock::to_time_t(when);
  std::tm out{};
  ::localtime_r(&t, &out);
  return out;
}

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

fs::path folder() {
  const fs::path dir = app_paths::data_dir() / std::string(FOLDER);
  // Does nothing when the folder exists and throws std::filesystem::filesystem_error when it
  // cannot be made, so write and clean can count on a folder being there.
  fs::create_directories(dir);
  return dir;
}

std::vector<sh::SheetRef> pages(const SchoolData& data, const std::vector<Ref<Placement>>& placements,
                                const packages::ExportOptions& options,
                                const std::optional<std::pair<std::string, std::string>>& shown,
                                const std::optional<fs::path>& base_dir) {
  namespace pk = packages;
  const std::set<std::string> ticked(options.packages.begin(), options.packages.end());
  const auto any = [&ticked](std::initializer_list<std::string_view> ids) {
    for (const auto id : ids)
      if (ticked.count(std::string(id))) return true;
    return false;
  };
  std::vector<sh::SheetRef> out;
  const auto add = [&](sh::SheetKind kind) {
    for (auto& s : sh::build_sheets(data, placements, kind, base_dir)) out.push_back(std::move(s));
  };
  // A kind is added once however many of its packages are ticked: MASTER with GRADE gives the
  // grade sheets a single time, and COMBINED alone gives all three kinds.
  if (any({pk::GRADE, pk::MASTER, pk::COMBINED})) add(sh::SheetKind::GRADE);
  if (any({pk::TEACHER, pk::COMBINED})) add(sh::SheetKind::TEACHER);
  if (any({pk::ROOM, pk::COMBINED})) add(sh::SheetKind::ROOM);
  // The pair holds a kind's text and an entity key. An unknown kind, or a key that build_sheets
  // does not list, leaves the result empty.
  if (out.empty() && shown) {
    const auto& [kind_text, key] = *shown;
    if (const auto kind = sh::kind_from_text(kind_text))
      for (auto& s : sh::build_sheets(data, placements, *kind, base_dir))
        if (s->key == key) out.push_back(std::move(s));
  }
  return out;
}

std::string print_name(std::string_view name, SystemClock::time_point when) {
  // Worked on as code points, so that the cut below cannot split a character in the middle of its
  // UTF-8 bytes.
  std::u32string part = text::decode(name);
  // No folder step, no control character (a new line, a tab) and, as in exported files' names, no
  // control of bidirectional text in a file name.
  std::erase_if(part, packages::is_bidi_control);
  for (auto& c : part)
    if (c == U'/' || c < 0x20 || c == 0x7f) c = U'_';
  // Adds up the UTF-8 length of each code point and stops before the first that would pass the
  // limit. With one byte left, a two-byte letter such as é ends the name and is dropped whole.
  std::size_t bytes = 0;
  std::size_t keep = 0;
  for (; keep < part.size(); ++keep) {
    const char32_t c = part[keep];
    const std::size_t n = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    if (bytes + n > packages::MAX_NAME_BYTES) break;
    bytes += n;
  }
  part.resize(keep);
  const std::tm t = local_time(when);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &t);
  return std::string(PREFIX) + text::encode(part) + "_" + stamp + ".pdf";
}

fs::path write(const std::vector<sh::SheetRef>& sheet_list, const packages::ExportOptions& options,
               std::string_view name, const Clock& clock) {
  const fs::path path = folder() / print_name(name, now(clock));
  pdf_export::PdfOptions o;
  o.paper = options.paper;
  o.color = options.color;
  o.contact = options.contact;
  o.language = options.language;
  o.content = options.content;
  o.grays = options.grays;
  const std::tm t = local_time(now(clock));
  // std::tm counts years from 1900 and months from 0, so March 2025 arrives as 125 and 2.
  o.generated = date_format::DateTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
  // Rendered before the disk is touched: if this throws, an earlier file of the same name is still
  // whole.
  const std::string bytes = pdf_export::render_bytes(sheet_list, o);
  try {
    write_file_atomic(path, bytes);
  } catch (const std::system_error& e) {
    logging::get("core.exporter.print_job")->warn("Could not write {}: {}", path.string(), e.code().message());
    write_errors::rethrow_as_write_error(path);
  }
  return path;
}

std::int64_t clean(double max_age_s, const Clock& clock) {
  const fs::path dir = folder();
  const double current =
      std::chrono::duration<double>(now(clock).time_since_epoch()).count();
  std::int64_t count = 0;
  std::error_code ec;
  // The error_code forms keep a folder that cannot be opened or read on from throwing; the loop
  // ends and the count so far is returned.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path entry = it->path();
    const std::string file = entry.filename().string();
    if (file.rfind(PREFIX, 0) != 0 || !ends_with(file, ".pdf")) continue;
    struct stat st {};
    // lstat looks at a link itself and not at its target, which matches unlink below: a link is
    // judged by its own age, and only the link is removed.
    if (::lstat(entry.c_str(), &st) != 0) {
      logging::get("core.exporter.print_job")->info("Could not remove {} (still open?)", entry.string());
      continue;
    }
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) continue;
    const double mtime = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) * 1e-9;
    if (current - mtime < max_age_s) continue;
    // A file that cannot be removed is logged and left out of the count, and the rest are still
    // tried.
    if (::unlink(entry.c_str()) != 0) {
      logging::get("core.exporter.print_job")->info("Could not remove {} (still open?)", entry.string());
      continue;
    }
    ++count;
  }
  return count;
}

}  // namespace core::exporter::print_job
