// libFuzzer target of the project loader: a project workbook (the template, or a sample school
// with a stored timetable) whose cell values, headers, sheet titles, sheet states and hidden-sheet
// rows the input changes must load as a school with its provenance, pass the audit and give a
// schedule state as opening a project does, never crash, hang or draw a sanitizer report. Only a
// workbook the file layer cannot hold (an edit it refuses) or cannot read is turned away. The
// starting workbooks are opened once; each input changes a copy of one in memory, which is read by
// the same interpretation that load_workbook applies to an opened file (and that an edit of an open
// project applies to its workbook), so the fuzzer writes no files and packs no zip per input.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/audit/audit_source.hpp"
#include "core/audit/excel_auditor.hpp"
#include "core/base/logging.hpp"
#include "core/samples/sample_data.hpp"
#include "core/solver/constraints.hpp"
#include "core/solver/problem.hpp"
#include "core/solver/solver.hpp"
#include "core/workbook/excel_aliases.hpp"
#include "core/workbook/excel_io.hpp"
#include "core/workbook/template.hpp"
#include "core/xlsx/errors.hpp"
#include "core/xlsx/workbook.hpp"
#include "fuzz/fuzz_defaults.hpp"

namespace {

namespace fs = std::filesystem;
namespace xlsx = core::xlsx;
namespace io = core::excel_io;

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The workbooks the input starts from, opened once.
const std::vector<std::unique_ptr<xlsx::Workbook>>& bases() {
  static const std::vector<std::unique_ptr<xlsx::Workbook>> books = [] {
    std::vector<std::string> files;
    core::workbook_template::BuildOptions with_examples;
    with_examples.year = 2026;
    files.push_back(core::workbook_template::build_workbook("en", with_examples)->save_to_bytes());
    core::workbook_template::BuildOptions plain = with_examples;
    plain.examples = false;
    files.push_back(core::workbook_template::build_workbook("es", plain)->save_to_bytes());
    // A sample school with a stored timetable, so the hidden sheets hold rows.
    core::SchoolData school = core::sample_data::s1("en");
    const auto solution = core::solver::solve(school, core::solver::SolverConfig::for_mode("fast", 7));
    for (const auto& p : solution.placements) school.placements.push_back(std::make_shared<core::Placement>(p));
    const fs::path folder = fs::temp_directory_path() / ("pelantro-fuzz-loader-" + std::to_string(::getpid()));
    io::CreateWorkbookOptions options;
    options.year = 2026;
    io::create_workbook(school, folder / "sample.pelantro.xlsx", "en", options);
    files.push_back(read_bytes(folder / "sample.pelantro.xlsx"));
    fs::remove_all(folder);
    std::vector<std::unique_ptr<xlsx::Workbook>> out;
    for (auto& bytes : files) {
      out.push_back(xlsx::Workbook::open_bytes(std::move(bytes), "book.pelantro.xlsx"));
      // Every sheet read once here: the copies share what was read instead of parsing it again.
      for (std::size_t i = 0; i < out.back()->sheet_count(); ++i)
        out.back()->sheet_at(i).for_each_cell([](const xlsx::Cell&) {});
      // A sheet added and removed again parses the content types and the relationships, which the
      // copies' sheet edits need: they copy the parsed parts instead of each reading them afresh.
      out.back()->remove_sheet(out.back()->add_sheet("Fuzz"));
    }
    return out;
  }();
  return books;
}

class Mutator {
 public:
  Mutator(FuzzedDataProvider& in, xlsx::Workbook& book) : in_(in), book_(book) {}

  void run() {
    const int steps = in_.ConsumeIntegralInRange(0, 48);
    for (int i = 0; i < steps && in_.remaining_bytes() > 0 && book_.sheet_count() > 0; ++i) {
      try {
        step();
      } catch (const xlsx::XlsxError&) {
        // An edit the file layer refuses (a bad title, a value it cannot hold) changes nothing.
      }
    }
  }

 private:
  xlsx::Sheet& any_sheet() { return book_.sheet_at(in_.ConsumeIntegralInRange<std::size_t>(0, book_.sheet_count() - 1)); }

  xlsx::Sheet* hidden_sheet() {
    std::vector<std::size_t> hidden;
    for (std::size_t i = 0; i < book_.sheet_count(); ++i)
      if (book_.sheet_at(i).state() != xlsx::SheetState::Visible) hidden.push_back(i);
    if (hidden.empty()) return nullptr;
    return &book_.sheet_at(hidden[in_.ConsumeIntegralInRange<std::size_t>(0, hidden.size() - 1)]);
  }

  // A row near the sheet's contents, now and then far beyond.
  std::uint32_t near(std::uint32_t last, std::uint32_t first = 1) { return pick(last, first, MAX_ROW); }
  // The same for a column.
  std::uint32_t near_column(std::uint32_t last) { return pick(last, 1, MAX_COLUMN); }

  std::uint32_t pick(std::uint32_t last, std::uint32_t first, std::uint32_t max) {
    if (in_.ConsumeIntegralInRange(0, 15) == 0) return in_.ConsumeIntegralInRange<std::uint32_t>(first, max);
    return in_.ConsumeIntegralInRange<std::uint32_t>(first, std::min(max, std::max(first, last + 2)));
  }

  static constexpr std::uint32_t MAX_ROW = 1048576;
  static constexpr std::uint32_t MAX_COLUMN = 16384;

  // Text of some cell of the workbook, so that ids, headers and names meet each other elsewhere.
  std::string borrowed_text() {
    xlsx::Sheet& sheet = any_sheet();
    const auto extent = sheet.extent();
    const xlsx::Value v = sheet.value(near(extent.last_row), near_column(extent.last_column));
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    return {};
  }

  std::string text() {
    switch (in_.ConsumeIntegralInRange(0, 3)) {
      case 0: return borrowed_text();
      case 1: {
        // A borrowed text with a change: other letter case, blanks, a cut or an addition.
        std::string s = borrowed_text();
        const std::string extra = in_.ConsumeRandomLengthString(8);
        switch (in_.ConsumeIntegralInRange(0, 3)) {
          case 0: for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c))); break;
          case 1: s = " \xC2\xA0" + s + "\t "; break;
          case 2: s = s.substr(0, in_.ConsumeIntegralInRange<std::size_t>(0, s.size())); break;
          default: s += extra;
        }
        return s;
      }
      default: return in_.ConsumeRandomLengthString(64);
    }
  }

  xlsx::Value value() {
    switch (in_.ConsumeIntegralInRange(0, 10)) {
      case 0: return std::monostate{};
      case 1: case 2: case 3: return text();
      case 4: return in_.ConsumeIntegral<std::int64_t>();
      case 5: return static_cast<std::int64_t>(in_.ConsumeIntegralInRange(-3, 70));
      case 6: {
        static constexpr double SPECIAL[] = {std::numeric_limits<double>::quiet_NaN(),
                                             std::numeric_limits<double>::infinity(),
                                             -std::numeric_limits<double>::infinity(),
                                             -0.0,
                                             0.5,
                                             2.5,
                                             1e300,
                                             -1e-300,
                                             9007199254740993.0,
                                             4.9e-324};
        if (in_.ConsumeBool()) return SPECIAL[in_.ConsumeIntegralInRange<std::size_t>(0, std::size(SPECIAL) - 1)];
        return in_.ConsumeFloatingPoint<double>();
      }
      case 7: return in_.ConsumeBool();
      case 8: {
        xlsx::DateTime d;
        d.year = in_.ConsumeIntegralInRange(1899, 10000);
        d.month = in_.ConsumeIntegralInRange(0, 13);
        d.day = in_.ConsumeIntegralInRange(0, 32);
        d.hour = in_.ConsumeIntegralInRange(0, 24);
        d.minute = in_.ConsumeIntegralInRange(0, 60);
        return d;
      }
      case 9: {
        if (in_.ConsumeBool()) {
          xlsx::Time t;
          t.hour = in_.ConsumeIntegralInRange(0, 24);
          t.minute = in_.ConsumeIntegralInRange(0, 60);
          t.second = in_.ConsumeIntegralInRange(0, 60);
          return t;
        }
        return xlsx::Duration{in_.ConsumeIntegral<std::int64_t>()};
      }
      default: return xlsx::ErrorValue{in_.PickValueInArray({"#N/A", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?"})};
    }
  }

  // A sheet under a new title (taken from the input, or another sheet's in another letter case):
  // its values move into a new sheet at its place, which takes its state.
  void retitle(xlsx::Sheet& sheet) {
    const auto index = book_.index_of(sheet);
    const std::string title = in_.ConsumeBool() ? text() : any_sheet().title();
    std::string folded = title;
    if (in_.ConsumeBool())
      for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (book_.find_sheet(folded)) return;
    const auto state = sheet.state();
    std::vector<xlsx::Cell> cells;
    sheet.for_each_cell([&](const xlsx::Cell& c) { cells.push_back(c); });
    xlsx::Sheet& copy = book_.add_sheet(folded, index);
    for (const auto& c : cells) copy.set_value(c.row, c.column, c.value);
    book_.remove_sheet(sheet);
    book_.set_sheet_state(copy, state);
  }

  void step() {
    switch (in_.ConsumeIntegralInRange(0, 9)) {
      case 0: case 1: case 2: {  // a cell value
        xlsx::Sheet& sheet = any_sheet();
        const auto extent = sheet.extent();
        sheet.set_value(near(extent.last_row, 2), near_column(extent.last_column), value());
        break;
      }
      case 3: {  // a header
        xlsx::Sheet& sheet = any_sheet();
        sheet.set_value(1, near_column(sheet.extent().last_column), in_.ConsumeBool() ? xlsx::Value{text()} : value());
        break;
      }
      case 4: {  // a row of a hidden sheet
        if (xlsx::Sheet* sheet = hidden_sheet()) {
          const auto extent = sheet->extent();
          const std::uint32_t row = near(extent.last_row);
          for (std::uint32_t column = 1, n = in_.ConsumeIntegralInRange(1, 6); column <= n; ++column)
            sheet->set_value(row, near_column(extent.last_column), value());
        }
        break;
      }
      case 5: {  // a row or a cell gone
        xlsx::Sheet& sheet = any_sheet();
        const auto extent = sheet.extent();
        if (in_.ConsumeBool())
          sheet.delete_row(near(extent.last_row));
        else
          sheet.clear(near(extent.last_row), near_column(extent.last_column));
        break;
      }
      case 6: retitle(any_sheet()); break;
      case 7: {  // a sheet shown, hidden or very hidden
        xlsx::Sheet& sheet = any_sheet();
        book_.set_sheet_state(sheet, in_.PickValueInArray({xlsx::SheetState::Visible, xlsx::SheetState::Hidden,
                                                           xlsx::SheetState::VeryHidden}));
        break;
      }
      case 8: {  // a sheet gone, or a new one
        if (in_.ConsumeBool() && book_.sheet_count() > 1)
          book_.remove_sheet(any_sheet());
        else
          book_.add_sheet(text());
        break;
      }
      default: {  // a row copied below the last one (a repeated id)
        xlsx::Sheet& sheet = any_sheet();
        const auto extent = sheet.extent();
        const std::uint32_t from = near(extent.last_row, 2);
        std::vector<xlsx::Value> values;
        for (std::uint32_t column = 1; column <= std::min<std::uint32_t>(extent.last_column, 40); ++column)
          values.push_back(sheet.value(from, column));
        sheet.append_row(values);
      }
    }
  }

  FuzzedDataProvider& in_;
  xlsx::Workbook& book_;
};

}  // namespace

extern "C" const char* __asan_default_options() { return fuzz_defaults::ASAN_OPTIONS; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // libFuzzer's entropic schedule updates a frequency for every counter an input reaches; an input
  // here reaches several thousand, which cost as much again as the input itself. Without it the
  // target runs about twice as many inputs in the same time ("-entropic=1" brings it back).
  fuzz_defaults::add_flags(argc, argv, {"-entropic=0"});
  // With no time zone set, every local-time conversion (one per entry when a copy opens the zip
  // archive) checks /etc/localtime again.
  ::setenv("TZ", "UTC", 0);
  core::logging::set_level(spdlog::level::off);
  (void)bases();
  (void)core::excel_aliases::load_aliases();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  xlsx::Workbook& base = *bases()[in.ConsumeIntegralInRange<std::size_t>(0, bases().size() - 1)];
  // The changed workbook, read as the loader reads an opened file.
  io::LoadResult result;
  result.source.path = "book.pelantro.xlsx";
  result.book = base.copy();
  Mutator(in, *result.book).run();
  const auto& aliases = core::excel_aliases::load_aliases();
  try {
    result = io::reinterpret(result, aliases);
  } catch (const io::WorkbookError&) {
    return 0;
  }

  // As a project is opened: the audit, and the stored timetable into a schedule state.
  (void)io::is_timetable(result);
  const core::excel_auditor::Provenance source = core::excel_auditor::provenance(result);
  const core::excel_auditor::AliasVocabulary vocabulary(aliases);
  std::optional<core::constraints::LoadedState> audited;
  const auto report = core::excel_auditor::audit(&result.data, source, &vocabulary, {}, &audited);
  if (!core::excel_auditor::has_structural(report.issues)) {
    try {
      // The state the audit loaded from the data when it checked the stored timetable.
      if (!audited) (void)core::constraints::load_state(result.data);
    } catch (const core::problem::ProblemTooLargeError&) {
    }
  }
  return 0;
}
