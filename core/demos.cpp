/*
 * Turns a demo id into a workbook file that can be opened. build picks the sample school for the
 * id, write puts it into a workbook, and pristine returns a shipped or already built file before
 * it has a new one written. working_copy chains these steps: it makes a folder named after the
 * process id, sweeps old entries beside it, then copies the pristine file in. The sweep relies on
 * those folder names, because it asks the platform whether the process with that number still
 * runs.
 */
#include "core/demos.hpp"

#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <system_error>

#include "core/app_paths.hpp"
#include "core/excel_io.hpp"
#include "core/file_kinds.hpp"
#include "core/sample_data.hpp"
#include "platform/process.hpp"

namespace core::demos {

namespace fs = std::filesystem;

namespace {

int number_of(std::string_view demo_id) {
  // The numbers do not follow ORDER: the errors demo is 5 and the large one 6.
  static constexpr std::array<std::pair<std::string_view, int>, 6> NUMBERS{
      {{BASIC, 1}, {INTERMEDIATE, 2}, {ADVANCED, 3}, {COMPLEX, 4}, {ERRORS, 5}, {LARGE, 6}}};
  for (const auto& [id, n] : NUMBERS)
    if (id == demo_id) return n;
  throw std::out_of_range("unknown demo: " + std::string(demo_id));
}

// Whether a folder name is the process id of a running program instance.
bool running_instance(const std::string& name) {
  // At most nine digits keep the number well inside the range of std::stoll, so a long digit name
  // cannot overflow; "4711" goes on to the process lookup, "built" and "" do not.
  if (name.empty() || name.size() > 9) return false;
  for (char c : name)
    if (c < '0' || c > '9') return false;
  return platform::process_running(std::stoll(name));
}

}  // namespace

std::string file_name(std::string_view demo_id) {
  return "demo_" + std::to_string(number_of(demo_id)) + "_" + std::string(demo_id) + ".xlsx";
}

SchoolData build(std::string_view demo_id) {
  number_of(demo_id);  // an unknown id fails here
  namespace sd = sample_data;
  SchoolData data;
  if (demo_id == BASIC || demo_id == ERRORS) {
    data = sd::s1("en");
  } else if (demo_id == INTERMEDIATE) {
    data = sd::s2("en");
  } else if (demo_id == ADVANCED) {
    data = sd::build_s3("en", {"B", "D"}).school;
  } else if (demo_id == COMPLEX) {
    data = sd::s6("es");
    // The limits are set after the sample school is assigned, since that assignment replaces the
    // whole object.
    data.meta.global_max_gaps_day = 2;
    data.meta.global_max_consecutive_gaps.reset();
    data.meta.global_max_section_gaps = 0;
  } else {
    data = sd::s7("es");
    data.meta.global_max_gaps_day = 5;
    data.meta.global_max_consecutive_gaps.reset();
    data.meta.global_max_section_gaps = 0;
  }
  return data;
}

fs::path packaged(std::string_view demo_id, std::string_view language) {
  return app_paths::resource_path(std::string(FOLDER) + "/" + std::string(language) + "/" + file_name(demo_id));
}

fs::path write(std::string_view demo_id, std::string_view language, const fs::path& path) {
  const SchoolData data = build(demo_id);
  excel_io::CreateWorkbookOptions options;
  options.year = YEAR;
  excel_io::create_workbook(data, path, language, options);
  return path;
}

fs::path pristine(std::string_view demo_id, std::string_view language) {
  if (const fs::path shipped = packaged(demo_id, language); fs::is_regular_file(shipped)) return shipped;
  const fs::path built = app_paths::data_dir() / "demos" / "built" / std::string(language) / file_name(demo_id);
  // A file already at this path is returned as it is, without a look at its contents.
  if (!fs::is_regular_file(built)) write(demo_id, language, built);
  return built;
}

fs::path working_copy(std::string_view demo_id, std::string_view language) {
  const fs::path work = app_paths::data_dir() / "demos" / "work";
  const fs::path own = work / std::to_string(::getpid());
  fs::create_directories(own);
  // The sweep comes after create_directories, because iterating over a missing work folder would
  // throw.
  clean_work(work, own);
  const std::string name = file_kinds::stem(file_name(demo_id)) + std::string(file_kinds::TIMETABLE_SUFFIX);
  const fs::path target = own / name;
  const fs::path source = pristine(demo_id, language);
  // The name holds no language, so opening the same demo again in this process, in whichever
  // language, replaces the earlier copy; without overwrite_existing the copy would throw.
  fs::copy_file(source, target, fs::copy_options::overwrite_existing);
  // A fresh copy carries the time of copying, not the pristine file's.
  fs::last_write_time(target, fs::file_time_type::clock::now());
  return target;
}

void clean_work(const fs::path& work, const fs::path& keep, double max_age_s) {
  const auto now = fs::file_time_type::clock::now();
  for (const auto& entry : fs::directory_iterator(work)) {
    std::error_code ec;
    if (fs::equivalent(entry.path(), keep, ec)) continue;
    if (entry.is_directory(ec) && running_instance(entry.path().filename().string())) continue;
    const auto modified = fs::last_write_time(entry.path(), ec);
    // An entry whose time cannot be read stays, as its age is unknown.
    if (ec) continue;
    const double age = std::chrono::duration<double>(now - modified).count();
    if (age > max_age_s) fs::remove_all(entry.path(), ec);
  }
}

}  // namespace core::demos
