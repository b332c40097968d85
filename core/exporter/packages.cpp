/*
 * Names, plans and writes the files of an export. plan turns built sheets into a list of files,
 * each with its own name made by file_name and sanitize; existing tells which of them are already
 * on disk; run then writes the list in order and reports progress through events. write_file fills
 * a temporary file and commits it only once the content is complete, so a failed export leaves the
 * target alone. temp_name and temp_owner share one name format and must change together, since run
 * uses the second to clear leftovers. No state is kept between calls.
 */
#include "core/exporter/packages.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <set>
#include <stdexcept>
#include <system_error>

#include "core/base/exception_type.hpp"
#include "core/base/logging.hpp"
#include "core/base/text.hpp"
#include "core/base/write_errors.hpp"
#include "core/exporter/pdf_export.hpp"
#include "core/exporter/xlsx_export.hpp"
#include "core/i18n/i18n.hpp"
#include "core/workbook/file_kinds.hpp"
#include "platform/folders.hpp"

namespace core::exporter::packages {

namespace {

namespace fs = std::filesystem;
namespace sh = core::exporter::sheets;

auto log() { return logging::get("core.exporter.packages"); }

// Windows drops dots and blanks at the end of a file name, so two names that differ only there
// would mean one file.
bool is_trailing_cut(char32_t c) { return c == U'.' || c == U' '; }

void strip_trailing_dots_and_blanks(std::u32string& s) {
  while (!s.empty() && is_trailing_cut(s.back())) s.pop_back();
}

// The longest prefix of whole code points that takes at most `limit` bytes of UTF-8.
void cut_to_bytes(std::u32string& s, std::size_t limit) {
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char32_t c = s[i];
    const std::size_t n = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    // Stops before the code point that would pass the limit, so no character is split: with a
    // limit of 5, three two-byte letters are cut to two.
    if (bytes + n > limit) {
      s.resize(i);
      return;
    }
    bytes += n;
  }
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  // find would report an empty text at the same position again and again, and the loop would not
  // end.
  if (from.empty()) return text;
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t hit = text.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(text, pos, hit - pos);
    out.append(to);
    // The search goes on behind the hit in the source text, so inserted text is not searched again
    // and a replacement may contain the marker itself.
    pos = hit + from.size();
  }
  out.append(text, pos, std::string::npos);
  return out;
}

bool contains(const std::vector<std::string>& list, std::string_view id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

// The folder without "." and ".." parts and trailing separators, made absolute, symbolic links
// resolved as far as the folder exists.
fs::path plain_folder(const fs::path& folder) {
  std::error_code ec;
  fs::path out = fs::weakly_canonical(fs::absolute(folder.empty() ? fs::path(".") : folder, ec), ec);
  // When links cannot be resolved, the folder is only tidied as text, so that it can still be
  // compared.
  if (ec) out = fs::absolute(folder, ec).lexically_normal();
  // A trailing separator leaves an empty last part: "/out/" becomes "/out". The root has no
  // relative path and stays as it is.
  if (!out.has_filename() && out.has_relative_path()) out = out.parent_path();
  return out;
}

// The protected files as a plan names its files around them in one folder: that folder and each
// protected file's folder are made plain once, not for every name tried.
class ProtectedNames {
 public:
  ProtectedNames(const fs::path& folder, const std::vector<fs::path>& protected_paths) : folder_(folder) {
    // With nothing to protect, files_ stays empty, no folder is resolved and covers answers false
    // at once.
    if (protected_paths.empty()) return;
    const fs::path here = plain_folder(folder);
    for (const auto& p : protected_paths)
      files_.push_back({p, plain_folder(p.parent_path()) == here ? text::casefold(p.filename().string()) : ""});
  }

  // Whether `name` in the folder would be a protected file: the same folder and the same
  // case-folded name, or the very same file under another name.
  bool covers(const std::string& name) const {
    if (files_.empty()) return false;
    const std::string folded = text::casefold(name);
    for (const auto& [path, folded_here] : files_) {
      if (!folded_here.empty() && folded_here == folded) return true;
      std::error_code ec;
      // Catches a link to a protected file. For a name not yet on disk equivalent finds no match
      // or sets the error, and both count as not protected.
      if (fs::equivalent(folder_ / name, path, ec) && !ec) return true;
    }
    return false;
  }

 private:
  struct File {
    fs::path path;
    std::string folded_here;  // the case-folded name when the file is in the folder, else ""
  };
  fs::path folder_;
  std::vector<File> files_;
};

// Two tests, because equivalent needs files that exist: the second compares the resolved folder
// and the file name, and so also works for a target or protected file that is not there.
bool is_protected_target(const fs::path& target, const std::vector<fs::path>& protected_paths) {
  for (const auto& p : protected_paths) {
    std::error_code ec;
    if (fs::equivalent(target, p, ec) && !ec) return true;
    if (plain_folder(target.parent_path()) / target.filename() == plain_folder(p.parent_path()) / p.filename())
      return true;
  }
  return false;
}

}  // namespace

// ---- constants -----------------------------------------------------------------------------------

bool is_invalid(char32_t c) {
  // Control characters and those Windows refuses in file names. The slash matters everywhere, as
  // it would split the name into folders.
  if (c <= 0x1F) return true;
  switch (c) {
    case U'<': case U'>': case U':': case U'"': case U'/': case U'\\': case U'|': case U'?': case U'*':
      return true;
    default:
      return false;
  }
}

// The embedding, override and isolate controls of Unicode, which can make a name show in another
// order than it is stored. sanitize removes them instead of putting an underscore in their place.
bool is_bidi_control(char32_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

// Windows device names. The argument must be upper case already; COM1 to COM9 and LPT1 to LPT9
// count, COM0 and COM10 do not.
bool is_reserved(std::string_view upper) {
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  if (upper.size() == 4 && (upper.substr(0, 3) == "COM" || upper.substr(0, 3) == "LPT"))
    return upper[3] >= '1' && upper[3] <= '9';
  return false;
}

bool ExportOptions::has_package(std::string_view id) const { return contains(packages, id); }
bool ExportOptions::has_format(std::string_view id) const { return contains(formats, id); }

// ---- names ---------------------------------------------------------------------------------------

std::string sanitize(std::string_view name) {
  // What draws nothing would give two files whose names read alike: the name as it reads.
  std::u32string s = text::decode(text::as_read(name));
  std::erase_if(s, is_bidi_control);
  // 1. invalid characters
  for (auto& c : s)
    if (is_invalid(c)) c = U'_';
  // 2. white space at both ends
  std::size_t first = 0;
  while (first < s.size() && text::is_space(s[first])) ++first;
  std::size_t last = s.size();
  while (last > first && text::is_space(s[last - 1])) --last;
  s = s.substr(first, last - first);
  // 3. trailing dots and blanks
  strip_trailing_dots_and_blanks(s);
  // 4 and 5. runs of white space, then runs of underscores, become one underscore
  std::u32string collapsed;
  // A blank run becomes an underscore first, so that it can merge with its neighbours in the next
  // loop: "Class 5 _ A" becomes "Class_5___A" here and "Class_5_A" there.
  for (std::size_t i = 0; i < s.size();) {
    if (text::is_space(s[i])) {
      while (i < s.size() && text::is_space(s[i])) ++i;
      collapsed += U'_';
    } else {
      collapsed += s[i++];
    }
  }
  s.clear();
  for (const char32_t c : collapsed)
    if (!(c == U'_' && !s.empty() && s.back() == U'_')) s += c;
  // 6. underscores at both ends; at the start also dots (a hidden file) and dashes (read as an
  // option by command-line programs)
  first = 0;
  while (first < s.size() && (s[first] == U'_' || s[first] == U'.' || s[first] == U'-')) ++first;
  last = s.size();
  while (last > first && s[last - 1] == U'_') --last;
  s = s.substr(first, last - first);
  // 7.
  if (s.empty()) s = U"_";
  // 8. reserved device names, judged by the part before the first dot
  const std::u32string head = s.substr(0, s.find(U'.'));
  // "con.txt" becomes "_con.txt", since Windows reserves the device name with an extension too.
  // This has to follow step 6, which would strip the new underscore again.
  if (is_reserved(text::upper(text::encode(head)))) s.insert(s.begin(), U'_');
  // 9. length in code points, then in bytes
  if (s.size() > MAX_NAME) s.resize(MAX_NAME);
  // The second limit counts bytes because many file systems do: a name within the code point limit
  // can take up to four times as many bytes. Both the cut and step 6 can leave a dot at the end
  // ("a._" becomes "a."), hence the second stripping below.
  cut_to_bytes(s, MAX_NAME_BYTES);
  // 10 and 11.
  strip_trailing_dots_and_blanks(s);
  if (s.empty()) s = U"_";
  return text::encode(s);
}

std::string without_word(std::string_view name, std::string_view word) {
  const std::string folded = text::casefold(name), key = text::casefold(text::strip(word));
  // The word must be followed by a blank and at least one more character, so "Teachers" keeps its
  // start when the word is "Teacher", and a name that is just the word is not emptied.
  if (key.empty() || folded.size() <= key.size() + 1 || folded.compare(0, key.size(), key) != 0 ||
      folded[key.size()] != ' ')
    return std::string(name);
  // The case-folded prefix may differ in length from the original's: cut at the first blank.
  const std::size_t blank = name.find(' ');
  if (blank == std::string_view::npos) return std::string(name);
  return text::strip(name.substr(blank + 1));
}

std::string file_name(std::string_view pattern, std::string_view kind, std::string_view entity,
                      std::string_view year, std::string_view extension, std::string_view language) {
  const std::string type = i18n::translate(language, "report.file." + std::string(kind));
  // When the pattern already prints the type, the entity loses its leading type word: with type
  // "Room" and entity "Room 12", "{type}_{entity}" gives "Room_12" and not "Room_Room_12".
  const bool typed = pattern.find("{type}") != std::string_view::npos;
  std::string name(pattern);
  name = replace_all(std::move(name), "{type}", type);
  name = replace_all(std::move(name), "{entity}", typed ? without_word(entity, type) : std::string(entity));
  name = replace_all(std::move(name), "{year}", year);
  // The extension is added after the clean-up, so its dot is not touched and the length limits do
  // not count it.
  return sanitize(name) + "." + std::string(extension);
}

fs::path default_folder(const std::optional<fs::path>& workbook) {
  fs::path base = platform::documents_dir() / std::string(FOLDER_NAME);
  if (!workbook) return base;
  // The workbook's stem becomes a folder name, so it goes through the same clean-up as a file
  // name. Without a workbook the exports go straight into the base folder.
  return base / sanitize(core::file_kinds::stem(workbook->filename().string()));
}

// ---- the plan ------------------------------------------------------------------------------------

KindSheets build_all(const SchoolData& data, const std::vector<Ref<Placement>>& placements,
                     const std::optional<fs::path>& base_dir) {
  // The sheet lists come back in the order of the kinds asked for, but are stored under each
  // kind's own value, so a lookup by kind does not depend on the order of KINDS.
  auto sheets = sh::build_sheets(data, placements, std::span<const sh::SheetKind>(sh::KINDS), base_dir);
  KindSheets built;
  for (std::size_t i = 0; i < sh::KINDS.size(); ++i)
    built[static_cast<std::size_t>(sh::KINDS[i])] = std::move(sheets[i]);
  return built;
}

std::vector<ExportFile> plan(const SchoolData& data, const std::vector<Ref<Placement>>& placements,
                             const ExportOptions& options, const std::optional<fs::path>& base_dir,
                             const std::vector<fs::path>& protected_paths) {
  // Building depends only on the data and the placements, so a caller that plans again with other
  // options can keep the built sheets and call the overload below.
  return plan(build_all(data, placements, base_dir), data.config.school_year, options, protected_paths);
}

std::vector<ExportFile> plan(const KindSheets& built, std::string_view year, const ExportOptions& options,
                             const std::vector<fs::path>& protected_paths) {
  // These positions must agree with the values of SheetKind, by which build_all stores the lists.
  const auto& grades = built[0];
  const auto& teachers = built[1];
  const auto& rooms = built[2];

  // Names are kept case-folded, because on a file system that ignores letter case "Ann.pdf" and
  // "ANN.pdf" are one file and the second would replace the first.
  std::set<std::string> planned;
  const ProtectedNames guarded(options.folder, protected_paths);
  // Reserves the name it returns, so it may be called just once for a file; a second call with the
  // same arguments gives a numbered name.
  const auto path_for = [&](std::string_view kind, std::string_view entity, std::string_view ext) {
    std::string name = file_name(options.pattern, kind, entity, year, ext, options.language);
    const std::string stem = name.substr(0, name.size() - ext.size() - 1);
    // The counter starts at 2 and goes before the extension: a second "Room_12.pdf" becomes
    // "Room_12_2.pdf", a third "Room_12_3.pdf". The comparison includes the extension, so
    // "Room_12.xlsx" keeps its plain name beside them.
    for (int counter = 2; planned.count(text::casefold(name)) || guarded.covers(name); ++counter)
      name = stem + "_" + std::to_string(counter) + "." + std::string(ext);
    planned.insert(text::casefold(name));
    return options.folder / name;
  };

  std::vector<ExportFile> files;
  // A request for one sheet ignores the chosen packages; an unknown kind or key gives an empty
  // plan, not an error.
  if (options.only) {
    const std::string& kind_text = options.only->first;
    const std::string& key = options.only->second;
    const auto kind = sh::kind_from_text(kind_text);
    if (!kind) return files;
    const auto& list = built[static_cast<std::size_t>(*kind)];
    const auto found = std::find_if(list.begin(), list.end(), [&key](const sh::SheetRef& s) { return s->key == key; });
    if (found == list.end()) return files;
    const sh::SheetRef sheet = *found;
    if (options.has_format(PDF))
      files.push_back({.path = path_for(kind_text, sheet->name, PDF), .format = std::string(PDF),
                       .package = kind_text, .pages = {sheet}});
    if (options.has_format(XLSX)) {
      ExportFile book{.path = path_for(kind_text, sheet->name, XLSX), .format = std::string(XLSX), .package = kind_text};
      (*kind == sh::SheetKind::GRADE ? book.grades : *kind == sh::SheetKind::TEACHER ? book.teachers : book.rooms)
          .push_back(sheet);
      book.single = true;
      files.push_back(std::move(book));
    }
    return files;
  }

  if (options.has_format(PDF)) {
    if (options.has_package(MASTER) && !grades.empty())
      files.push_back({.path = path_for(MASTER, "", PDF), .format = std::string(PDF),
                       .package = std::string(MASTER), .pages = grades});
    // One file for each sheet. Names are handed out in this order, so of two sheets with the same
    // name the later one gets the counter.
    for (const auto kind : sh::KINDS) {
      const std::string id(sh::to_text(kind));
      if (!options.has_package(id)) continue;
      for (const auto& sheet : built[static_cast<std::size_t>(kind)])
        files.push_back({.path = path_for(id, sheet->name, PDF), .format = std::string(PDF), .package = id,
                         .pages = {sheet}});
    }
    if (options.has_package(COMBINED) && (!grades.empty() || !teachers.empty() || !rooms.empty())) {
      // A copy, as the workbook below still needs the separate lists. The combined file runs
      // through grades, then teachers, then rooms.
      std::vector<sh::SheetRef> all = grades;
      all.insert(all.end(), teachers.begin(), teachers.end());
      all.insert(all.end(), rooms.begin(), rooms.end());
      files.push_back({.path = path_for(COMBINED, "", PDF), .format = std::string(PDF),
                       .package = std::string(COMBINED), .pages = std::move(all)});
    }
  }

  if (options.has_format(XLSX) && !options.packages.empty()) {
    // The spreadsheet format makes one workbook however many packages are chosen. MASTER or
    // COMBINED puts in all three kinds; TEACHER alone puts in just the teachers' sheets.
    const bool wide = options.has_package(MASTER) || options.has_package(COMBINED);
    ExportFile book{.path = {}, .format = std::string(XLSX), .package = std::string(MASTER)};
    if (wide || options.has_package(GRADE)) book.grades = grades;
    if (wide || options.has_package(TEACHER)) book.teachers = teachers;
    if (wide || options.has_package(ROOM)) book.rooms = rooms;
    if (!book.grades.empty() || !book.teachers.empty() || !book.rooms.empty()) {
      // The name is asked for only now, so that an empty workbook reserves none.
      book.path = path_for(MASTER, "", XLSX);
      files.push_back(std::move(book));
    }
  }
  return files;
}

std::vector<fs::path> existing(const std::vector<ExportFile>& files) {
  std::vector<fs::path> out;
  for (const auto& f : files) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as an
    // existing file.
    if (fs::exists(fs::symlink_status(f.path, ec))) out.push_back(f.path);
  }
  return out;
}

// ---- the run -------------------------------------------------------------------------------------

void write_content(const ExportFile& item, const ExportOptions& options, AtomicFile& temp) {
  // A format other than PDF is written as a workbook.
  if (item.format == PDF) {
    pdf_export::PdfOptions o;
    o.paper = options.paper;
    o.color = options.color;
    o.contact = options.contact;
    o.language = options.language;
    o.generated = options.generated;
    o.content = options.content;
    o.grays = options.grays;
    // The PDF is rendered in memory and then written through the temporary file, while the
    // workbook writer below gets the temporary path and writes there itself.
    temp.write(pdf_export::render_bytes(item.pages, o));
    return;
  }
  xlsx_export::XlsxOptions o;
  o.paper = options.paper;
  o.color = options.color;
  o.language = options.language;
  o.generated = options.generated;
  xlsx_export::write(item.grades, item.teachers, item.rooms, temp.temp_path(), o, item.single);
}

// For "Room_12.pdf" and process 4711 this gives ".Room_12.4711.tmp.pdf", and on attempt 1
// ".Room_12.4711-1.tmp.pdf". The process number lets temp_owner tell whose file it is.
std::string temp_name(const fs::path& target, int attempt) {
  std::string name = "." + target.stem().string() + "." + std::to_string(::getpid());
  if (attempt > 0) name += "-" + std::to_string(attempt);
  return name + ".tmp" + target.extension().string();
}

// Reads back the process number from a name made by temp_name; a name of another form gives
// nullopt. The checks are strict because the answer serves to decide which files are leftovers.
std::optional<long> temp_owner(std::string_view name) {
  // "." stem "." pid ["-" attempt] ".tmp" [suffix]
  const std::size_t tmp = name.rfind(".tmp");
  if (name.size() < 2 || name.front() != '.' || tmp == std::string_view::npos) return std::nullopt;
  const std::string_view suffix = name.substr(tmp + 4);
  // Nothing or a single extension may follow ".tmp": ".pdf" passes, a lone "." or ".a.b" does not.
  if (!suffix.empty() && (suffix.front() != '.' || suffix.size() < 2 || suffix.find('.', 1) != std::string_view::npos))
    return std::nullopt;
  std::string_view head = name.substr(1, tmp - 1);
  // The last dot, since the stem may hold dots itself: "a.b.77" is the stem "a.b" and process 77.
  // A dot at the very start would mean an empty stem and is refused.
  const std::size_t dot = head.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  std::string_view number = head.substr(dot + 1);
  if (const std::size_t dash = number.find('-'); dash != std::string_view::npos) {
    const std::string_view attempt = number.substr(dash + 1);
    if (attempt.empty() || !std::all_of(attempt.begin(), attempt.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    number = number.substr(0, dash);
  }
  // At most nine digits, so the number fits a 32-bit long and stol cannot overflow. temp_name
  // never writes a leading zero, so such a number is not one of its own.
  if (number.empty() || number.size() > 9 || number.front() == '0' ||
      !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stol(std::string(number));
}

void write_file(const ExportFile& item, const ExportOptions& options, const RunHooks& hooks) {
  // Checked again at the moment of writing, because run accepts a list whatever plan was told to
  // protect. run reports the exception as a failure of this one file.
  if (is_protected_target(item.path, hooks.protected_paths))
    throw std::runtime_error("the open project workbook is never replaced by an export");
  const fs::path folder = item.path.has_parent_path() ? item.path.parent_path() : fs::path(".");
  fs::create_directories(folder);
  // Held in an optional so that the handler below can destroy it, and with it the temporary file,
  // before looking whether that file is still there.
  std::optional<AtomicFile> temp;
  temp.emplace(item.path, [](const fs::path& target, int attempt) { return temp_name(target, attempt); });
  // Copied now, as the handler needs the path after the object is gone.
  const fs::path temp_path = temp->temp_path();
  try {
    (hooks.writer ? hooks.writer : FileWriter(&write_content))(item, options, *temp);
    // Reached only when the writer returned normally; an exception from it skips the commit.
    temp->commit();
  } catch (...) {
    // Closing the temporary file removes it; say so when it could not be removed.
    temp.reset();
    std::error_code ec;
    if (fs::exists(fs::symlink_status(temp_path, ec)))
      log()->warn("Could not remove temporary file {}", temp_path.string());
    // Passes on the original exception, from which run chooses the message to report.
    throw;
  }
}

bool is_permission_error(const std::error_code& code) {
  return write_errors::kind_of(code) == write_errors::Kind::Denied;
}

namespace {

// Whether a refused write is the target's own doing: the folder may be written, but the file there
// may not be opened for writing (held by another program, or not writable). Otherwise the refusal
// is the folder's.
bool target_refuses(const fs::path& target) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // Creating or renaming a file needs write and search permission on its folder; without them the
  // target is not to blame.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return false;
  struct stat st {};
  // Limits the trial to regular files, as opening something like a pipe for writing could block.
  if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Opened without O_CREAT or O_TRUNC, so the trial neither creates the file nor changes its
  // content.
  const int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return false;
  }
  return errno == EACCES || errno == EPERM || errno == ETXTBSY;
}

}  // namespace

std::vector<fs::path> run(const std::vector<ExportFile>& files, const ExportOptions& options, const Emit& emit,
                          const std::atomic<bool>* cancel, const RunHooks& hooks) {
  std::vector<fs::path> written;
  const auto total = static_cast<std::int64_t>(files.size());
  // A set, so a folder shared by many files is cleared once, and before the first new temporary
  // file is made.
  std::set<fs::path> folders;
  for (const auto& item : files) folders.insert(item.path.has_parent_path() ? item.path.parent_path() : fs::path("."));
  // The workbook writer's own temporary files are in private folders that this removes too.
  for (const auto& folder : folders) remove_stale_temp_files(folder, &temp_owner);
  for (std::int64_t i = 1; i <= total; ++i) {
    const ExportFile& item = files[static_cast<std::size_t>(i - 1)];
    // Looked at only between files, so a file under way is finished first; a null pointer means
    // the run cannot be cancelled. The index counts the files already dealt with, failed ones
    // included: stopping before the third of five reports 2 of 5. FINISHED does not follow.
    if (cancel && cancel->load()) {
      emit(ExportEvent{.kind = std::string(CANCELLED), .index = i - 1, .total = total, .written = written});
      return written;
    }
    emit(ExportEvent{.kind = std::string(FILE_START), .index = i, .total = total, .path = item.path});
    const std::string file = item.path.filename().string();
    try {
      write_file(item, options, hooks);
      // Added after the commit, so the list holds just the files that are complete.
      written.push_back(item.path);
      emit(ExportEvent{.kind = std::string(FILE_DONE), .index = i, .total = total, .path = item.path});
      // This handler must come before the one for std::exception, the base class, or the error
      // code would be lost. File system errors arrive here too.
      continue;
    } catch (const std::system_error& e) {
      log()->error("Export of {} failed: {}: {}", item.path.string(), current_exception_type(), e.what());
      // Asked before the general kinds, since a denied write may come from the file and not the
      // folder, and the two get different messages.
      if (is_permission_error(e.code()) && target_refuses(item.path)) {
        emit(ExportEvent{.kind = std::string(FILE_ERROR), .index = i, .total = total, .path = item.path,
                         .key = std::string(ERROR_LOCKED), .params = {{"file", file}}});
        continue;
      }
      // Kinds known to write_errors bring their own message key and parameters; the rest fall
      // through to the general failure below.
      if (const auto kind = write_errors::kind_of(e.code())) {
        const write_errors::WriteError keyed(*kind, item.path);
        emit(ExportEvent{.kind = std::string(FILE_ERROR), .index = i, .total = total, .path = item.path,
                         .key = keyed.message_key, .params = keyed.params});
        continue;
      }
      // The system's text of the error alone: the exception's own text may name the temporary file.
      emit(ExportEvent{.kind = std::string(FILE_ERROR), .index = i, .total = total, .path = item.path,
                       .key = std::string(ERROR_FAILED), .params = {{"file", file}, {"detail", e.code().message()}}});
    } catch (const std::exception& e) {
      log()->error("Export of {} failed: {}: {}", item.path.string(), current_exception_type(), e.what());
      emit(ExportEvent{.kind = std::string(FILE_ERROR), .index = i, .total = total, .path = item.path,
                       .key = std::string(ERROR_FAILED), .params = {{"file", file}, {"detail", e.what()}}});
    } catch (...) {
      // Catches what does not derive from std::exception, so that even then the remaining files
      // are still written.
      log()->error("Export of {} failed: {}", item.path.string(), current_exception_type());
      emit(ExportEvent{.kind = std::string(FILE_ERROR), .index = i, .total = total, .path = item.path,
                       .key = std::string(ERROR_FAILED),
                       .params = {{"file", file}, {"detail", "unknown failure"}}});
    }
  }
  // Sent also when files failed, so success shows in the written list and not in this event. An
  // empty plan sends this event alone, with total 0.
  emit(ExportEvent{.kind = std::string(FINISHED), .index = total, .total = total, .written = written});
  return written;
}

}  // namespace core::exporter::packages
