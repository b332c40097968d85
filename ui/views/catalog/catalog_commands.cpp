// The catalog screen's edit path and the commands of its inspector form: field commits with their
// live checks and hints, reverting a field, and changing an entity's identifier everywhere.
#include <chrono>
#include <utility>

#include "core/base/errors.hpp"
#include "core/base/text.hpp"
#include "core/catalog/catalog_edits.hpp"
#include "core/catalog/catalog_rules.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/excel_schema.hpp"
#include "core/workbook/excel_io.hpp"
#include "ui/look/theme.hpp"
#include "ui/views/catalog/catalog_base.hpp"
#include "ui/views/catalog/catalog_commands_logic.hpp"
#include "ui/views/catalog/rename_id.hpp"
#include "ui/widgets/elided.hpp"
#include "ui/widgets/inputs.hpp"
#include "ui/widgets/message.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::views {

namespace pj = core::project;
namespace cc = catalog_commands;
namespace ci = catalog_inspector;
namespace edits = core::catalog_edits;
using core::i18n::t;

namespace {

bool typed_kind(std::string_view kind) { return kind == catalog::TEXT || kind == catalog::INTEGER; }

bool colour_kind(std::string_view kind) {
  for (std::string_view k : catalog::COLOR_KINDS)
    if (k == kind) return true;
  return false;
}

}  // namespace

// ---- the edit path ------------------------------------------------------------------------------

bool CatalogView::_apply(std::vector<pj::RawEdit> edits, std::optional<std::pair<std::string, std::string>> renamed_room,
                         std::set<std::string> late) {
  if (edits.empty()) return false;
  const auto start = std::chrono::steady_clock::now();
  const auto stop = [&] {
    last_edit_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  };
  bool applied = false;
  try {
    std::vector<std::pair<std::string, std::string>> renamed;
    if (renamed_room) renamed.push_back(std::move(*renamed_room));
    applied = _project.apply_data_edit(std::move(edits), std::move(renamed), std::move(late));
  } catch (const pj::WorkbookChangedError&) {
    stop();
    // The file question decides what happens to the file and to the edit: Save as… writes it into
    // the copy, any other answer leaves it unmade. Either way the fields show the project again.
    _host.changed_outside();
    reload();
    return false;
  } catch (const core::UserError&) {
    // A refused edit changed nothing: the fields show the project again, the window says why.
    stop();
    reload();
    throw;
  }
  stop();
  if (applied) _host.after_data_edit();
  return applied;
}

// ---- field commits ------------------------------------------------------------------------------

bool CatalogView::commit(const Field& field, std::optional<std::string> value) {
  if (_loading || _busy) return false;
  const std::optional<Entity> entity = selected();
  if (!entity || block_code() != ci::Block::None) return false;
  ci::ScopedFlag busy(_busy);
  return _commit(*entity, field, std::move(value));
}

void CatalogView::_commit_typed() {
  for (const Field& field : s_.FIELDS)
    if (typed_kind(field.kind)) commit(field, std::nullopt);
}

std::string CatalogView::commit_pending() {
  _refused = std::string();
  _commit_typed();
  return *std::exchange(_refused, std::nullopt);
}

bool CatalogView::_commit(const Entity& entity, const Field& field, std::optional<std::string> value) {
  cc::CommitInput in{.sheet = s_.SHEET, .field = &field, .stored = value_of(entity, field.column)};
  if (typed_kind(field.kind)) {
    in.problem = _live_check(field);
    in.typed = _vars.at(field.column).get();
  } else if (colour_kind(field.kind)) {
    in.picked = std::move(value);
  } else {
    in.picked = _widgets.at(field.column).choice->value();
  }
  const cc::CommitDecision decision = cc::decide_commit(in);
  const std::string id = catalog::entity_id(entity);
  switch (decision.kind) {
    case cc::CommitKind::Refuse:
      if (_refused && _refused->empty() && in.problem) *_refused = t(in.problem->key, in.problem->params);
      if (decision.restore) {
        // A text no cell can hold: the field shows what is stored, and why the text was not taken.
        _vars.at(field.column).set(ci::value_text(in.stored));
        _show_hint(field, in.problem);
      }
      return false;
    case cc::CommitKind::NoChange:
      return false;
    case cc::CommitKind::Rename:
      return rename(id, decision.text);
    case cc::CommitKind::Set:
      break;
  }
  return _apply(edits::set_field(*_project.result(), s_.SHEET, id, field.column, decision.value, _project.aliases()));
}

std::vector<std::string> CatalogView::_others(const Field& field) const {
  const auto* result = _project.result();
  return cc::others(s_.SHEET, field.column, selected_id, result ? edits::ids(*result, s_.SHEET) : std::vector<std::string>{},
                    entities());
}

std::optional<core::catalog_rules::Problem> CatalogView::_live_check(const Field& field) {
  if (!typed_kind(field.kind)) return std::nullopt;
  std::optional<core::catalog_rules::Problem> problem =
      core::catalog_rules::check(s_.SHEET, field.column, _vars.at(field.column).get(), _others(field));
  _show_hint(field, problem);
  return problem;
}

void CatalogView::_show_hint(const Field& field, const std::optional<core::catalog_rules::Problem>& problem) {
  const tk::Widget& label = _hints.at(field.column);
  std::pair<std::string, std::string> standing;
  if (!problem) {
    const std::optional<Entity> entity = selected();
    standing = field_hint(field, entity ? &*entity : nullptr);
  }
  const cc::Hint hint = cc::hint_of(problem, standing);
  label.configure({{"-text", hint.text}, {"-fg", hint.color}});
  // A problem found while typing shows on the caption's line, right of the caption, so that the
  // fields below stay where they are; a standing hint has its own lines under the field.
  _problems[field.column] = problem ? hint.text : std::string();
  if (hint.text.empty()) {
    label.pack_forget();
    label.place_forget();
  } else if (problem) {
    label.pack_forget();
    _fit_problem(field.column);
  } else {
    label.place_forget();
    label.pack({.side = tk::Side::Top, .anchor = "w"});
  }
}

void CatalogView::_fit_problem(const std::string& column) {
  const auto problem = _problems.find(column);
  if (problem == _problems.end() || problem->second.empty()) return;
  const tk::Widget& label = _hints.at(column);
  const tk::Widget& caption = _labels.at(column);
  const tk::Widget cell = label.parent();
  const tk::Font caption_font = tk::Font::named(caption.interp(), caption.cget_str("-font"));
  const tk::Font font = tk::Font::named(label.interp(), label.cget_str("-font"));
  const int edges = 2 * static_cast<int>(label.cget("-padx").to_int() + label.cget("-borderwidth").to_int() +
                                         label.cget("-highlightthickness").to_int());
  const std::string ellipsis = core::i18n::t("format.ellipsis");
  const int beside = cell.width() - caption_font.measure(widgets::elided::full_text(caption)) - theme::px(12) - edges;
  // Right of the caption where it fits whole there, else over the caption's whole line (the field
  // being typed in is known), cut to it, whole in its tip.
  // Never past the width at which the label wraps: one line.
  const int wrap = static_cast<int>(label.cget("-wraplength").to_int());
  const int line = wrap > 0 ? std::min(wrap, cell.width() - edges) : cell.width() - edges;
  const bool fits = font.measure(problem->second) <= std::min(beside, line);
  const std::string shown = fits ? problem->second : widgets::elide_right(problem->second, font, std::max(0, line), ellipsis);
  if (label.cget_str("-text") != shown) label.configure("-text", shown);
  if (fits)
    label.place({.x = 0, .y = 0, .relx = 1.0, .anchor = "ne"});
  else
    label.place({.x = 0, .y = 0, .relwidth = 1.0, .anchor = "nw"});
}

void CatalogView::_revert(const Field& field) {
  const std::optional<Entity> entity = selected();
  if (!entity || !typed_kind(field.kind)) return;
  _vars.at(field.column).set(ci::value_text(value_of(*entity, field.column)));
  _live_check(field);
}

std::string CatalogView::field_text(const std::string& column) {
  auto it = _vars.find(column);
  return it == _vars.end() ? std::string() : it->second.get();
}

// ---- identifier change --------------------------------------------------------------------------

std::string CatalogView::id_problem(const std::string& text) {
  const auto* result = _project.result();
  return cc::id_problem(s_.SHEET, text, result ? edits::ids(*result, s_.SHEET) : std::vector<std::string>{},
                        selected_id);
}

bool CatalogView::change_id() {
  const std::optional<Entity> entity = selected();
  if (!entity || block_code() != ci::Block::None) return false;
  _commit_typed();
  const std::optional<std::string> answer = rename_id::ask(
      frame_.toplevel(), catalog::entity_id(*entity), [this](const std::string& id) { return id_problem(id); });
  if (!answer || answer->empty()) return false;
  return set_id(*answer);
}

bool CatalogView::set_id(const std::string& proposed) {
  const std::optional<Entity> entity = selected();
  const std::string id = core::text::strip(proposed);
  if (!entity || block_code() != ci::Block::None || id.empty() || id == catalog::entity_id(*entity) ||
      !id_problem(id).empty())
    return false;
  return rename(catalog::entity_id(*entity), id);
}

bool CatalogView::rename(const std::string& old_id, const std::string& new_id) {
  if (!_project.result()) return false;
  const std::vector<edits::Reference> found = edits::references(*_project.result(), s_.SHEET, old_id);
  if (!found.empty()) {
    const core::excel_io::LoadResult& result = *_project.result();
    const auto counts = edits::reference_counts(found);
    core::OrderedMap<std::string, std::string> titles;
    for (const auto& [sheet, count] : counts)
      if (const auto* source = result.source.sheets.find(sheet)) titles.insert_or_assign(sheet, source->title);
    std::string message;
    for (const std::string& line : cc::rename_lines(old_id, new_id, counts, titles))
      message += (message.empty() ? "" : "\n") + line;
    const std::optional<std::string> answer = widgets::message::ask(
        frame_.toplevel(), t("catalog.rename.title"), message,
        {{"cancel", t("dialog.cancel"), "secondary"}, {"rename", t("catalog.rename.confirm"), "primary"}}, "rename");
    if (answer != "rename") {
      _load_inspector();
      return false;
    }
    // The question ran events, a field's commit among them: the change is made on the workbook
    // as it is now, never on the one read before the question.
    if (!_project.result()) return false;
  }
  std::vector<pj::RawEdit> changes = edits::rename_id(*_project.result(), s_.SHEET, old_id, new_id, _project.aliases());
  if (changes.empty()) return false;
  std::optional<std::pair<std::string, std::string>> room;
  if (s_.SHEET == edits::ROOMS) room = std::pair{old_id, new_id};
  // The same entity under its new id: the grid keeps what was made on its week.
  const std::optional<std::string> owner = _week_owner;
  if (_week_owner == old_id) _week_owner = new_id;
  selected_id = new_id;
  bool applied = false;
  try {
    applied = _apply(std::move(changes), std::move(room));
  } catch (...) {
    selected_id = old_id;
    _week_owner = owner;
    throw;
  }
  if (!applied) {
    selected_id = old_id;
    _week_owner = owner;
  }
  return applied;
}

}  // namespace ui::views
