// The paste rows dialog over 500 pasted teacher rows, checked by the real catalog check against
// the large demo, on a display (run under xvfb-run): one change of a column choice, from the pick
// to the table filled again and drawn. The rows checked are reported as a counter.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/catalog/base_file.hpp"
#include "core/catalog/bulk.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "ui/dialogs/paste_rows.hpp"
#include "ui/tk/interp.hpp"
#include "ui/widgets/inputs.hpp"

#include "bench/themed_interp.hpp"

namespace {

namespace tk = ui::tk;
namespace bulk = core::bulk;
namespace pr = ui::dialogs::paste_rows;

void BM_PasteRowsColumnChange(benchmark::State& st) {
  auto interp = themed_interp();
  core::i18n::set_language("en");
  tk::Toplevel window = tk::Toplevel::create(interp->root());
  window.set_geometry("1366x900+0+0");
  interp->update();

  core::project::Project project;
  project.open_demo("large", "en");
  const auto& aliases = project.aliases();
  const bulk::Shown shown = [&aliases](std::string_view enumeration, std::string_view value) {
    if (enumeration == "level") return core::i18n::t("level." + std::string(value));
    return aliases.enum_table(enumeration).alias(value, core::i18n::current_language());
  };
  pr::PasteModel model;
  model.sheet = "teachers";
  model.rows.push_back({"Name", "Abbreviation", "Contract periods", "Subjects taught", "Email"});
  for (int i = 0; i < 500; ++i)
    model.rows.push_back({"Teacher " + std::to_string(i), "", std::to_string(10 + i % 20), "Mathematics, Physics",
                          "t" + std::to_string(i) + "@school.org"});
  const bulk::Guess guess = bulk::guess_columns("teachers", model.rows, aliases, core::base_file::shown_names("teachers"));
  model.columns = guess.columns;
  model.header = guess.header;
  model.check = [&](const pr::Columns& columns, bool create_rooms) {
    return bulk::check(*project.result(), model.sheet, model.rows, columns, model.header, aliases, shown, create_rooms);
  };
  model.reread = [] { return std::optional<pr::Paste>(); };

  auto dialog = tk::make<pr::PasteRowsDialog>(window, model);
  dialog->widget().deiconify();
  interp->update();
  ui::widgets::Choice& email = *dialog->choices().at(4);
  int pick = 0;
  for (auto _ : st) {
    // Between "email" and "phone", as a user switching what the column holds.
    const std::string value = pick++ % 2 == 0 ? "phone" : "email";
    const auto& options = email.model().options();
    for (std::size_t i = 0; i < options.size(); ++i)
      if (options[i].value == value) email.widget().set_current(static_cast<int>(i));
    email.widget().event_generate("<<ComboboxSelected>>");
    interp->update();
  }
  st.counters["rows"] = static_cast<double>(dialog->tree().children("").size());
  st.counters["new"] = static_cast<double>(dialog->found().count(bulk::NEW));
  dialog->destroy();
  interp->update();
}
BENCHMARK(BM_PasteRowsColumnChange)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
