/*
 * Turns catalog rows, paste results and findings about dependents into plain values and translated
 * text, working only on its arguments and keeping no state between calls. A new row is filled
 * first and its identifier is then read back from the finished row, so an override of the key is
 * honoured. For a paste, the unexamined rows are added to the rejected ones, and that total
 * decides the wording and level of the toast. For a delete, small helpers supply owners, class
 * names and counts that the larger texts are assembled from.
 */
#include "ui/views/catalog/catalog_rows_logic.hpp"

#include <algorithm>
#include <set>

#include "core/base/text.hpp"
#include "core/catalog/base_file.hpp"
#include "core/catalog/catalog_rules.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/excel_schema.hpp"
#include "core/school/short_names.hpp"
#include "ui/views/catalog/catalog_inspector_logic.hpp"

namespace ui::views::catalog_rows {

namespace edits = core::catalog_edits;
using core::i18n::t;
using core::i18n::tn;

namespace {

// Both new_row and new_row_id take the column from here, so the identifier is read from the very
// column the suggestion was written to.
std::string key_column(std::string_view sheet) {
  return std::string(core::excel_schema::sheet(sheet).pk.value_or(""));
}

}  // namespace

core::OrderedMap<std::string, core::FieldValue> new_row(std::string_view sheet, const std::string& suggested,
                                                        const core::OrderedMap<std::string, std::string>& fields) {
  core::OrderedMap<std::string, core::FieldValue> row;
  const std::string key = key_column(sheet);
  // Must come before the loop, since the later insert_or_assign wins: with `suggested` "T5" and a
  // key entry "T9" in `fields`, the row ends up with the parsed "T9". The suggestion itself is
  // stored as text without going through parse.
  row.insert_or_assign(key, core::FieldValue{suggested});
  for (const auto& [column, text] : fields) row.insert_or_assign(column, core::catalog_rules::parse(sheet, column, text));
  return row;
}

std::string new_row_id(std::string_view sheet, const core::OrderedMap<std::string, core::FieldValue>& row) {
  // find gives a null pointer when the row lacks the column, hence the test before the value is
  // read.
  const core::FieldValue* value = row.find(key_column(sheet));
  return value ? catalog_inspector::value_text(*value) : std::string();
}

core::bulk::ShownNames shown_names(std::string_view sheet, std::string_view first_key,
                                   const std::vector<std::string>& languages) {
  core::bulk::ShownNames out;
  for (const std::string_view column : core::bulk::columns(sheet)) {
    std::vector<std::string>& texts = out[std::string(column)];
    for (const std::string& language : languages) {
      texts.push_back(core::i18n::translate(language, "catalog.field." + std::string(column)));
      texts.push_back(core::i18n::translate(language, "catalog.column." + std::string(column)));
    }
    // A header row copied from a list of an earlier version still names its columns.
    for (const std::string_view name : core::base_file::earlier_headings(column)) texts.emplace_back(name);
  }
  // A pasted list may head its name column with the roster's first heading, so that heading counts
  // as one more name for this column. It is appended after the loop and therefore stands behind
  // the column's own names.
  const std::string target = sheet == edits::SECTIONS ? "grade_name" : "name";
  std::vector<std::string>& names = out[target];
  for (const std::string& language : languages)
    names.push_back(core::i18n::translate(language, "catalog.column." + std::string(first_key)));
  return out;
}

std::string enum_text(std::string_view enumeration, std::string_view value) {
  // Each enumeration's values are translated under a prefix of its own name.
  return t(std::string(enumeration) + "." + std::string(value));
}

std::int64_t unexamined(std::size_t rows, bool header) {
  // The sizes are unsigned: without the `rows > 0` test, an empty paste with `header` set would
  // wrap round to a huge count.
  const std::size_t data = header && rows > 0 ? rows - 1 : rows;
  // Compared before subtracting for the same reason. With a header and MAX_ROWS + 3 rows, `data`
  // is MAX_ROWS + 2 and the result is 2.
  return data > core::bulk::MAX_ROWS ? static_cast<std::int64_t>(data - core::bulk::MAX_ROWS) : 0;
}

std::int64_t skipped(const core::bulk::Check& found, std::size_t rows, bool header) {
  // `rows` and `header` have to describe the same paste that `found` was made from, or the sum
  // mixes two different pastes.
  return found.count(core::bulk::REPEATED) + found.count(core::bulk::ERROR) + unexamined(rows, header);
}

Toast paste_toast(std::string_view sheet, std::int64_t added, std::int64_t skipped) {
  const std::string done = tn("bulk.done." + std::string(sheet), added);
  // The level depends on `skipped` alone, so 0 added and 0 skipped is still "OK". With 4 added and
  // 2 skipped, the sentence for 4 is set inside the longer text next to the phrase for 2, each
  // with its own plural form.
  if (skipped <= 0) return {done, "OK"};
  return {t("bulk.done.skipped", {{"text", done}, {"skipped", tn("bulk.done.rows", skipped)}}), "WARN"};
}

std::vector<std::string> paste_selection(const std::vector<std::string>& added, bool multi,
                                         const std::function<bool(const std::string&)>& shown) {
  std::vector<std::string> out;
  for (const std::string& id : added) {
    if (!shown(id)) continue;
    out.push_back(id);
    // Stops after the first id that is shown, not the first one added: for A, B, C with A hidden,
    // a single-selection screen gets B.
    if (!multi) break;
  }
  return out;
}

std::string display_name(const Entity& entity) {
  const std::optional<std::string> name = catalog::entity_name(entity);
  // Shown on one line (the delete question's title): a line break stored in the name reads as a blank.
  return core::text::one_line(name && !name->empty() ? *name : catalog::entity_id(entity));
}

std::string blocking_owners(const std::vector<edits::Reference>& blocking) {
  // The set removes duplicates and sorts in one go. The order is by character, so owners L2, L10,
  // L2 read "L10, L2".
  std::set<std::string> owners;
  for (const edits::Reference& reference : blocking) owners.insert(reference.owner);
  std::string out;
  for (const std::string& owner : owners) out += (out.empty() ? "" : ", ") + owner;
  return out;
}

std::int64_t placed_blocks(const std::vector<core::Ref<core::Placement>>& placements,
                           const std::vector<std::string>& lessons) {
  const std::set<std::string> doomed(lessons.begin(), lessons.end());
  std::int64_t count = 0;
  for (const auto& placement : placements) {
    const std::string& block = placement->block_id;
    // Searching from the end lets a lesson id contain "#" itself: "A#1#2" belongs to lesson "A#1".
    // A block id without "#" matches no lesson and is not counted.
    const std::size_t hash = block.rfind('#');
    if (hash != std::string::npos && doomed.count(block.substr(0, hash))) ++count;
  }
  return count;
}

// These five members decide equality, so a member added to Dependents must be compared here too if
// a change in it is to count.
bool same_dependents(const edits::Dependents& a, const edits::Dependents& b) {
  return a.lessons == b.lessons && a.changed == b.changed && a.availability == b.availability &&
         a.optional == b.optional && a.blocking == b.blocking;
}

// The intro is always present, so the result has at least one line. `placed` is not derived from
// `found`; the caller counts it, for which placed_blocks is suited.
std::vector<std::string> delete_lines(const std::string& name, const std::string& id, const edits::Dependents& found,
                                      const std::string& lessons_title, const std::string& availability_title,
                                      std::int64_t placed) {
  // An entity whose name is its key is named once.
  std::vector<std::string> lines{name == id || id.empty() ? t("catalog.delete.intro_plain", {{"name", name}})
                                                          : t("catalog.delete.intro", {{"name", name}, {"id", id}})};
  // A lesson that names the entity only for its second group refers to it too.
  const auto lessons = static_cast<std::int64_t>(found.lessons.size() + found.changed.size());
  if (lessons > 0) lines.push_back(tn("catalog.delete.lessons", lessons, {{"sheet", lessons_title}}));
  if (placed > 0) lines.push_back(tn("catalog.delete.placed", placed));
  if (found.availability > 0)
    lines.push_back(tn("catalog.delete.availability", found.availability, {{"sheet", availability_title}}));
  if (!found.optional.empty())
    lines.push_back(tn("catalog.delete.optional", static_cast<std::int64_t>(found.optional.size())));
  // The number counts references while the owners are listed once each, so two references from one
  // row give 2 and a single name.
  if (!found.safe())
    lines.push_back(tn("catalog.delete.blocking", static_cast<std::int64_t>(found.blocking.size()),
                       {{"owners", blocking_owners(found.blocking)}}));
  return lines;
}

std::string kept_split_text(const core::SchoolData& data, std::string_view sheet,
                            const std::vector<std::string>& changed) {
  // The message key ends in the sheet's name, and only these two sheets get such a message.
  if (changed.empty() || (sheet != edits::TEACHERS && sheet != edits::SUBJECTS)) return {};
  std::string classes;
  for (const std::string& id : changed) {
    // The id stands in for the class if no lesson carries it. Likewise, section and subject below
    // start as ids and are replaced only when their row is found, and the subject's only when its
    // name is not empty.
    std::string name = id;
    for (const auto& lesson : data.lessons) {
      if (lesson->id != id) continue;
      std::string section = lesson->section_id, subject = lesson->subject_id;
      for (const auto& s : data.sections)
        if (s->id == lesson->section_id) section = core::short_names::label(*s);
      for (const auto& s : data.subjects)
        if (s->id == lesson->subject_id && !s->name.empty()) subject = s->name;
      name = t("catalog.delete.class", {{"section", section}, {"subject", subject}});
      break;
    }
    classes += (classes.empty() ? "" : ", ") + name;
  }
  return tn("catalog.delete.kept_split_" + std::string(sheet), static_cast<std::int64_t>(changed.size()),
            {{"classes", classes}});
}

// Each optional sentence brings its own trailing blank and the last sentence is always added, so
// the text never ends in a separator of its own. For 2 deleted, nothing kept and 0 placed it is
// the deleted sentence, then outcome_none.
std::string outcome_text(std::int64_t deleted, std::int64_t placed, const std::string& kept) {
  std::string out = deleted > 0 ? tn("catalog.delete.outcome_deleted", deleted) + " " : std::string();
  if (!kept.empty()) out += kept + " ";
  return out + (placed > 0 ? tn("catalog.delete.outcome_placed", placed) : t("catalog.delete.outcome_none"));
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += (out.empty() ? "" : "\n") + line;
  return out;
}

dialogs::delete_entity::Modes mode_texts(const std::vector<std::string_view>& modes, std::string_view view_name) {
  dialogs::delete_entity::Modes out;
  for (const std::string_view mode : modes) {
    std::string text;
    // Any mode other than these two gets the cascade wording, so a new mode needs a branch of its
    // own.
    if (mode == edits::REASSIGN)
      text = t("catalog.delete.reassign_" + std::string(view_name));
    else if (mode == edits::CLEAR)
      text = t("catalog.delete.clear");
    else
      text = t("catalog.delete.cascade");
    out.emplace_back(std::string(mode), std::move(text));
  }
  return out;
}

dialogs::delete_entity::Candidates candidates(const std::vector<Entity>& entities, const std::string& deleted_id) {
  // Labels are made from the full list, before the deleted entity is left out, so they do not
  // depend on which one is being deleted. An entity without a label is offered under its id.
  const core::OrderedMap<std::string, std::string> labels = catalog_inspector::reference_labels(entities);
  dialogs::delete_entity::Candidates out;
  for (const Entity& entity : entities) {
    const std::string& id = catalog::entity_id(entity);
    if (id == deleted_id) continue;
    const std::string* label = labels.find(id);
    out.emplace_back(id, label ? *label : id);
  }
  return out;
}

}  // namespace ui::views::catalog_rows
