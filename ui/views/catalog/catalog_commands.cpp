// The catalog screen's edit path and the commands of its inspector form: field commits with their
// live checks and hints, reverting a field, and changing an entity's identifier everywhere.
#include <algorithm>
#include <chrono>
#include <iterator>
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
#include "ui/views/catalog/color_picker.hpp"
#include "ui/views/catalog/color_picker_logic.hpp"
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

std::optional<Entity> CatalogView::form_entity() const {
  if (!_form_id) return std::nullopt;
  for (const Entity& entity : entities())
    if (catalog::entity_id(entity) == *_form_id) return entity;
  return std::nullopt;
}

bool CatalogView::typed_since_load(const Field& field) const {
  if (typed_kind(field.kind)) {
    const auto loaded = _loaded.find(field.column);
    return loaded != _loaded.end() && _vars.at(field.column).get() != loaded->second;
  }
  const FieldInput& input = _widgets.at(field.column);
  return input.picker && input.picker->typed();
}

bool CatalogView::commit(const Field& field, std::optional<std::string> value) {
  return _commit_form(&field, std::move(value), false).applied;
}

std::string CatalogView::commit_pending() { return _commit_form(nullptr, std::nullopt, true).reason; }

bool CatalogView::_pass_gate() {
  if (TypingGate* gate = _host.gate()) return gate->pass();
  return commit_pending().empty();
}

void CatalogView::_show_field(const Field& field) {
  // A refusal names a field the user can see: its tab of the form comes to the front, the field
  // takes the focus.
  const auto found = _widgets.find(field.column);
  if (found == _widgets.end()) return;
  const tk::Widget& widget = found->second.widget;
  const std::string& more = _more.path();
  const bool on_more = widget.path().compare(0, more.size() + 1, more + ".") == 0;
  show_tab(std::string(on_more ? catalog::MORE_TAB : catalog::MAIN_TAB));
  widget.focus_set();
}

void CatalogView::_show_stored(const Field& field, const std::string& text) {
  _vars.at(field.column).set(text);
  _loaded.insert_or_assign(field.column, text);
}

CatalogView::FormCommit CatalogView::_commit_form(const Field* chosen, std::optional<std::string> value, bool bring) {
  if (_loading || _busy) return {};
  // Into the entity the form was loaded for, never another row selected since; a text left as it
  // was loaded is no edit, even where the entity changed since. A form whose record changed while
  // it was not shown waits for its reload: what was typed in it went in before that change.
  const std::optional<Entity> entity = form_entity();
  if (!entity || block_code() != ci::Block::None || _pending_reload) return {};
  // Every field typed in, and the one chosen, is judged before any is written: a refused one leaves
  // the entity as it was.
  std::vector<std::pair<const Field*, cc::CommitDecision>> planned;
  for (const Field& field : s_.FIELDS) {
    const bool picked = chosen != nullptr && field.column == chosen->column && !typed_kind(field.kind);
    if (!picked && !typed_since_load(field)) continue;
    cc::CommitInput in{.sheet = s_.SHEET, .field = &field, .stored = value_of(*entity, field.column)};
    if (typed_kind(field.kind)) {
      in.problem = _live_check(field);
      in.typed = _vars.at(field.column).get();
    } else if (picked) {
      if (colour_kind(field.kind))
        in.picked = value;
      else
        in.picked = _widgets.at(field.column).choice->value();
    } else {
      const color_picker::HexInput hex = _widgets.at(field.column).picker->read_typed();
      if (!hex.valid) {
        if (bring) _show_field(field);
        return {.reason = hex.hint};
      }
      in.picked = hex.color;
    }
    cc::CommitDecision decision = cc::decide_commit(in);
    const std::string stored = ci::entry_text(in.stored);
    if (decision.kind == cc::CommitKind::Refuse) {
      if (decision.restore) {
        // A text no cell can hold: the field shows what is stored, and why the text was not taken.
        _show_stored(field, stored);
        _show_hint(field, in.problem);
      }
      if (in.problem) {
        if (bring) _show_field(field);
        return {.reason = t(in.problem->key, in.problem->params)};
      }
      continue;
    }
    if (decision.kind == cc::CommitKind::NoChange) {
      if (decision.restore) {
        _show_stored(field, stored);
        _live_check(field);
      }
      continue;
    }
    planned.emplace_back(&field, std::move(decision));
  }
  if (planned.empty()) return {};
  const std::string id = catalog::entity_id(*entity);
  std::optional<std::string> renamed;
  FormCommit done;
  try {
    std::vector<pj::RawEdit> changes;
    std::vector<std::pair<std::string, std::string>> typed;
    {
      ci::ScopedFlag busy(_busy);
      edits::ColumnPlan plan(*_project.result(), _project.aliases());
      for (const auto& [field, decision] : planned) {
        if (decision.kind == cc::CommitKind::Rename) {
          renamed = decision.text;
          continue;
        }
        if (typed_kind(field->kind)) typed.emplace_back(field->column, _vars.at(field->column).get());
        std::vector<pj::RawEdit> more =
            edits::set_field(*_project.result(), s_.SHEET, id, field->column, decision.value, _project.aliases(), &plan);
        changes.insert(changes.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
      }
      // One edit: the fields typed in go in together, or none does.
      if (!changes.empty()) {
        if (!_apply(std::move(changes))) return {};
        done.applied = true;
        // What the form remembers as loaded is what it stored, whether or not it was shown again
        // (a screen not shown is loaded again once it shows).
        if (_form_id == id)
          for (const auto& [column, text] : typed)
            if (_vars.at(column).get() == text) _loaded.insert_or_assign(column, text);
      }
    }
    if (renamed) done.applied = rename(id, *renamed) || done.applied;
  } catch (const core::UserError& e) {
    if (!bring) throw;
    return {.applied = done.applied, .reason = t(e.message_key, e.params)};
  }
  return done;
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
  const std::optional<Entity> entity = selected();
  const cc::Hint standing = cc::hint_of(std::nullopt, field_hint(field, entity ? &*entity : nullptr));
  label.configure({{"-text", standing.text}, {"-fg", standing.color}});
  if (standing.text.empty())
    label.pack_forget();
  else
    label.pack({.side = tk::Side::Top, .anchor = "w"});
  // A problem shows whole, wrapped, on the strip the form keeps under the field's row, so that
  // neither the caption nor the fields below give way to it; the caption takes its colour.
  const cc::Hint shown = problem ? cc::hint_of(cc::quoted_short(*problem), {}) : cc::Hint{};
  if (shown.text.empty())
    _problems.erase(field.column);
  else
    _problems.insert_or_assign(field.column, shown);
  _labels.at(field.column).configure("-fg", shown.text.empty() ? theme::TOKENS.text_muted : shown.color);
  for (const auto& [key, strip] : _strip_rows) {
    if (std::find(strip->columns.begin(), strip->columns.end(), field.column) == strip->columns.end()) continue;
    if (!shown.text.empty()) {
      strip->shown = field.column;
    } else if (strip->shown == field.column) {
      // Another field of the row with a problem still, or none.
      strip->shown.clear();
      for (const std::string& other : strip->columns)
        if (_problems.contains(other)) strip->shown = other;
    }
    _fit_strip(*strip);
  }
}

void CatalogView::_fit_strip(ProblemStrip& strip) {
  // The label's text lies inside its padding and border.
  const int edges = 2 * static_cast<int>(strip.label.cget("-padx").to_int() + strip.label.cget("-borderwidth").to_int() +
                                         strip.label.cget("-highlightthickness").to_int());
  const int width = strip.frame.width() - edges;
  if (width <= 1) return;
  const auto height_at = [&](const std::string& text, int wrap) {
    strip.gauge.configure({{"-text", text}, {"-wraplength", std::max(1, wrap)}});
    return strip.gauge.reqheight();
  };
  // The room of the longest problem any field of the row can show, across the whole row.
  int reserve = 1;
  for (const std::string& column : strip.columns)
    for (const auto& problem : cc::possible_problems(s_.SHEET, column))
      reserve = std::max(reserve, height_at(cc::hint_of(problem, {}).text, width));
  const auto problem = _problems.find(strip.shown);
  if (problem == _problems.end()) {
    strip.label.configure("-text", "");
    strip.label.place_forget();
  } else {
    // Under its own field where it fits the room there, else from the row's left edge.
    const int field_x = std::clamp(_hints.at(strip.shown).parent().x(), 0, width / 2);
    const bool under_field = height_at(problem->second.text, width - field_x) <= reserve;
    const int x = under_field ? field_x : 0;
    reserve = std::max(reserve, height_at(problem->second.text, width - x));
    strip.label.configure({{"-text", problem->second.text}, {"-fg", problem->second.color}, {"-wraplength", width - x}});
    strip.label.place({.x = x, .y = 0});
  }
  if (static_cast<int>(strip.frame.cget("-height").to_int()) != reserve) strip.frame.configure("-height", reserve);
}

const tk::Widget& CatalogView::field_problem_label(const std::string& column) const {
  for (const auto& [key, strip] : _strip_rows)
    if (std::find(strip->columns.begin(), strip->columns.end(), column) != strip->columns.end()) return strip->label;
  throw std::out_of_range("no problem strip for " + column);
}

void CatalogView::_revert(const Field& field) {
  const std::optional<Entity> entity = form_entity();
  if (!entity || !typed_kind(field.kind)) return;
  _show_stored(field, ci::entry_text(value_of(*entity, field.column)));
  _live_check(field);
}

std::string CatalogView::field_text(const std::string& column) {
  auto it = _vars.find(column);
  return it == _vars.end() ? std::string() : it->second.get();
}

// ---- identifier change --------------------------------------------------------------------------

std::string CatalogView::id_problem(const std::string& text) {
  const auto* result = _project.result();
  if (!result) return cc::id_problem(s_.SHEET, text, {}, selected_id);
  const std::optional<edits::Refusal> refused = edits::id_refusal(*result, s_.SHEET, text, selected_id);
  return refused ? t(refused->key, refused->params) : std::string();
}

bool CatalogView::change_id() {
  const std::optional<Entity> entity = selected();
  if (!entity || block_code() != ci::Block::None) return false;
  // What is typed goes in first: the question takes the focus from the field.
  if (!_pass_gate()) return false;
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
