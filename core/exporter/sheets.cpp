#include "core/exporter/sheets.hpp"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "core/base/text.hpp"
#include "core/school/short_names.hpp"

namespace core::exporter::sheets {

namespace {

template <class T>
using ById = std::unordered_map<std::string, Ref<T>>;

// Lookups by id; on a repeated id the later record wins.
template <class T>
ById<T> by_id(const std::vector<Ref<T>>& records) {
  ById<T> out;
  for (const auto& r : records) out[r->id] = r;
  return out;
}

template <class T>
const T* find(const ById<T>& table, std::string_view id) {
  auto it = table.find(std::string(id));
  return it == table.end() ? nullptr : it->second.get();
}

template <class T>
const T* find_opt(const ById<T>& table, const std::optional<std::string>& id) {
  return id ? find(table, std::string_view(*id)) : nullptr;
}

// One part of a placed lesson before the sheet decides whether it shows it.
struct RawPart {
  const Subject* subject;
  const Teacher* teacher;
  std::string room_id;
  std::string label;
};

struct Start {
  std::string day;
  std::string period_id;
  std::int64_t duration;
};

}  // namespace

std::string_view to_text(SheetKind kind) {
  switch (kind) {
    case SheetKind::GRADE: return "grade";
    case SheetKind::TEACHER: return "teacher";
    case SheetKind::ROOM: return "room";
  }
  return {};
}

std::optional<SheetKind> kind_from_text(std::string_view text) {
  for (SheetKind k : KINDS)
    if (to_text(k) == text) return k;
  return std::nullopt;
}

EntityType entity_of(SheetKind kind) {
  switch (kind) {
    case SheetKind::GRADE: return EntityType::SECTION;
    case SheetKind::TEACHER: return EntityType::TEACHER;
    case SheetKind::ROOM: return EntityType::ROOM;
  }
  return EntityType::ROOM;
}

PrintContent PrintContent::from_options(const PrintOptions& options) {
  PrintContent out;
  bool* fields[] = {&out.logo,     &out.motto,    &out.school_data,     &out.principal_signature, &out.stamp_box,
                    &out.date_line, &out.homeroom, &out.teacher_contact, &out.valid_from,          &out.footer};
  for (std::size_t i = 0; i < PRINT_CONTENT_FIELDS.size(); ++i)
    if (const bool* v = options.find("print_" + std::string(PRINT_CONTENT_FIELDS[i]))) *fields[i] = *v;
  return out;
}

std::set<Slot> TimetableSheet::covered() const {
  std::unordered_map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < rows.size(); ++i) index[rows[i].period_id] = i;
  std::set<Slot> out;
  for (const auto& [slot, cell] : cells) {
    auto it = index.find(slot.period_id);
    if (it == index.end()) throw std::out_of_range("cell at a period that is no row: " + slot.period_id);
    for (std::int64_t k = 0; k < cell.span; ++k) {
      const std::size_t row = it->second + static_cast<std::size_t>(k);
      if (row >= rows.size()) throw std::out_of_range("cell runs past the last row: " + slot.period_id);
      out.insert({slot.day, rows[row].period_id});
    }
  }
  return out;
}

std::string group(std::string_view text, std::string_view label) {
  if (label.empty()) return std::string(text);
  return std::string(text) + " (" + std::string(label) + ")";
}

std::vector<std::pair<std::string, std::string>> entity_keys(const SchoolData& data, SheetKind kind) {
  std::vector<std::pair<std::string, std::string>> out;
  if (kind == SheetKind::GRADE) {
    for (const auto& s : data.sections) out.emplace_back(s->id, s->id);
    return out;
  }
  if (kind == SheetKind::TEACHER) {
    std::unordered_set<std::string> used;
    for (const auto& l : data.lessons) {
      used.insert(l->teacher_id);
      if (l->is_split && l->aux_teacher_id && !l->aux_teacher_id->empty()) used.insert(*l->aux_teacher_id);
    }
    std::vector<const Teacher*> teachers;
    for (const auto& t : data.teachers)
      if (used.count(t->id)) teachers.push_back(t.get());
    std::stable_sort(teachers.begin(), teachers.end(), [](const Teacher* a, const Teacher* b) {
      if (a->name != b->name) return a->name < b->name;
      return a->id < b->id;
    });
    for (const Teacher* t : teachers) out.emplace_back(t->id, t->name);
    return out;
  }
  std::unordered_set<std::string> used;
  for (const auto& l : data.lessons) {
    if (auto r = data.effective_room_id(*l)) used.insert(*r);
    if (l->is_split)
      if (auto r = data.effective_aux_room_id(*l)) used.insert(*r);
  }
  for (const auto& r : data.rooms)
    if (used.count(r->id)) out.emplace_back(r->id, r->name);
  return out;
}

SheetRef build_sheet(const SchoolData& data, const std::vector<Ref<Placement>>& placements, SheetKind kind,
                     std::string_view key_view, const std::optional<std::filesystem::path>& base_dir) {
  const std::string key(key_view);

  // 1. Lookups.
  const auto subjects = by_id(data.subjects);
  const auto teachers = by_id(data.teachers);
  const auto rooms = by_id(data.rooms);
  const auto sections = by_id(data.sections);
  const auto lessons = by_id(data.lessons);
  std::unordered_map<std::string, Block> blocks;
  for (auto& b : data.blocks()) blocks[b.id] = b;
  const auto ordered = data.ordered_periods();
  std::unordered_map<std::string, std::size_t> row_of;
  for (std::size_t i = 0; i < ordered.size(); ++i) row_of[ordered[i]->id] = i;
  const auto& cfg = data.config;
  const std::set<std::string> school_days(cfg.school_days.begin(), cfg.school_days.end());

  // 2. School facts.
  std::optional<std::filesystem::path> logo;
  if (cfg.logo_path) {
    std::filesystem::path p(*cfg.logo_path);
    logo = (!p.is_absolute() && base_dir) ? *base_dir / p : p;
  }
  School school{cfg.school_name, cfg.city,    cfg.school_year,      cfg.principal,
                logo,            data.logo,   cfg.motto,            cfg.address,
                cfg.establishment_code,       cfg.shift,            cfg.principal_position,
                cfg.valid_from,  cfg.country, cfg.code_label};

  // 3. Name.
  std::unordered_map<std::string, std::string> labels;
  for (auto& [k, label] : entity_keys(data, kind)) labels[k] = label;
  if (kind == SheetKind::TEACHER)
    if (const Teacher* t = find(teachers, key)) labels[key] = t->name;
  if (kind == SheetKind::ROOM)
    if (const Room* r = find(rooms, key)) labels[key] = r->name;
  auto named = labels.find(key);
  const std::string name = named == labels.end() ? key : named->second;

  // 4. New sheet.
  std::vector<Row> rows;
  rows.reserve(ordered.size());
  for (const auto& p : ordered) rows.push_back({p->id, p->label, p->start_time, p->end_time, p->is_break});
  auto sheet = std::make_shared<TimetableSheet>(
      TimetableSheet{kind, key, name, std::move(school), cfg.school_days, std::move(rows)});

  // 5. Extras.
  const Section* section = kind == SheetKind::GRADE ? find(sections, key) : nullptr;
  if (section) {
    sheet->grade_name = section->grade_name;
    sheet->section_label = section->section;
    if (const Teacher* t = find_opt(teachers, section->homeroom_teacher_id)) sheet->homeroom_teacher = t->name;
    if (const Room* r = find(rooms, section->homeroom_id)) sheet->homeroom_room = r->name;
  }
  if (kind == SheetKind::TEACHER)
    if (const Teacher* t = find(teachers, key)) {
      sheet->email = t->email;
      sheet->phone = t->phone;
      sheet->contract_hours = t->contract_hours;
      std::int64_t assigned = 0;
      for (const auto& l : data.lessons)
        if (l->teacher_id == key || (l->is_split && l->aux_teacher_id == key)) assigned += l->weekly_periods;
      sheet->assigned_periods = assigned;
    }
  if (kind == SheetKind::ROOM)
    if (const Room* r = find(rooms, key)) sheet->capacity = r->capacity;

  // 6. Common closures.
  const auto common = kind == SheetKind::GRADE
                          ? school_blocks::for_level(data, section ? std::optional<Level>(section->level) : std::nullopt)
                          : school_blocks::school_wide(data);
  for (const auto& [slot, block] : common) {
    sheet->unavailable.insert(slot);
    sheet->closed.insert_or_assign(slot, block.reason);
  }

  // 7. The entity's own availability.
  const EntityType entity = entity_of(kind);
  for (const auto& a : data.availability) {
    if (a->entity_type != entity || a->entity_id != key) continue;
    for (const auto& day : cfg.school_days)
      for (const auto& p : ordered)
        if (!p->is_break && a->covers(day, p->id)) sheet->unavailable.insert({day, p->id});
  }

  // 8. Periods of other levels.
  if (section)
    for (const auto& p : ordered)
      if (!p->is_break && !p->applies_to_level(section->level))
        for (const auto& day : cfg.school_days) sheet->unavailable.insert({day, p->id});

  // 9. Lesson parts.
  auto name_of_room = [&](const std::string& id) -> std::string {
    if (id.empty()) return {};
    const Room* r = find(rooms, id);
    return r ? r->name : id;
  };
  auto grade_of = [&](const std::string& id) -> std::string {
    const Section* s = find(sections, id);
    return s ? short_names::label(*s) : id;
  };
  std::vector<const Placement*> sorted;
  sorted.reserve(placements.size());
  for (const auto& p : placements) sorted.push_back(p.get());
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Placement* a, const Placement* b) { return a->block_id < b->block_id; });

  OrderedMap<Slot, std::vector<std::pair<std::string, CellPart>>, SlotHash> slot_table;
  std::map<std::string, Start> starts;  // ordered by block id
  std::unordered_set<std::string> seen;
  for (const Placement* pl : sorted) {
    auto b = blocks.find(pl->block_id);
    if (b == blocks.end()) continue;
    const Block& block = b->second;
    const Lesson* lesson = find(lessons, block.lesson_id);
    if (!lesson) continue;
    const Subject* subject = find(subjects, lesson->subject_id);
    if (!subject) continue;
    auto row = row_of.find(pl->period_id);
    if (row == row_of.end()) continue;
    if (ordered[row->second]->is_break || !school_days.count(pl->day)) continue;
    seen.insert(block.id);

    std::vector<RawPart> raw;
    raw.push_back({subject, find(teachers, lesson->teacher_id), pl->room_id,
                   lesson->is_split ? lesson->effective_group_1_label() : std::string()});
    if (lesson->is_split) {
      const Subject* aux = find_opt(subjects, lesson->aux_subject_id);
      raw.push_back({aux ? aux : subject, find_opt(teachers, lesson->aux_teacher_id),
                     (pl->aux_room_id && !pl->aux_room_id->empty()) ? *pl->aux_room_id : pl->room_id,
                     lesson->effective_group_2_label()});
    }
    const Section* lesson_section = find(sections, lesson->section_id);
    const std::optional<std::string> homeroom =
        lesson_section ? std::optional<std::string>(lesson_section->homeroom_id) : std::nullopt;

    std::vector<CellPart> shown;
    for (const RawPart& part : raw) {
      const std::string teacher_name = part.teacher ? part.teacher->name : std::string();
      std::string line2, line3;
      if (kind == SheetKind::GRADE) {
        if (lesson->section_id != key) continue;
        line2 = teacher_name;
        line3 = part.room_id != homeroom ? name_of_room(part.room_id) : std::string();
      } else if (kind == SheetKind::TEACHER) {
        if (!part.teacher || part.teacher->id != key) continue;
        line2 = grade_of(lesson->section_id);
        line3 = name_of_room(part.room_id);
      } else {
        if (part.room_id != key) continue;
        line2 = grade_of(lesson->section_id);
        line3 = teacher_name;
      }
      const std::string marker = core::text::upper(core::text::left(part.label, 1));
      shown.push_back({group(part.subject->name, part.label), group(part.subject->abbreviation, marker),
                       std::move(line2), std::move(line3), part.subject->color_hex});
    }
    if (shown.empty()) continue;

    starts.insert_or_assign(block.id, Start{pl->day, pl->period_id, block.duration});
    for (std::int64_t k = 0; k < block.duration; ++k) {
      const std::size_t r = row->second + static_cast<std::size_t>(k);
      if (r >= ordered.size()) break;
      auto& list = slot_table[{pl->day, ordered[r]->id}];
      for (const auto& part : shown) list.emplace_back(block.id, part);
    }
  }

  // 10. Merged cells.
  std::set<Slot> done;
  for (const auto& [block_id, start] : starts) {
    const std::size_t first = row_of.at(start.period_id);
    std::vector<Slot> slots;
    for (std::int64_t k = 0; k < start.duration; ++k) {
      const std::size_t r = first + static_cast<std::size_t>(k);
      if (r >= ordered.size()) break;
      slots.push_back({start.day, ordered[r]->id});
    }
    if (static_cast<std::int64_t>(slots.size()) != start.duration) continue;
    bool alone = true;
    for (const auto& s : slots) {
      const auto* list = slot_table.find(s);
      if (!list) {
        alone = false;
        break;
      }
      for (const auto& entry : *list)
        if (entry.first != block_id) alone = false;
      if (!alone) break;
    }
    if (!alone) continue;
    std::vector<CellPart> parts;
    for (const auto& entry : slot_table.at(slots.front())) parts.push_back(entry.second);
    sheet->cells.insert_or_assign(slots.front(), Cell{start.duration, std::move(parts)});
    done.insert(slots.begin(), slots.end());
  }

  // 11. Single cells, by slot.
  std::vector<const Slot*> singles;
  for (const auto& entry : slot_table)
    if (!done.count(entry.first)) singles.push_back(&entry.first);
  std::sort(singles.begin(), singles.end(), [](const Slot* a, const Slot* b) { return *a < *b; });
  for (const Slot* s : singles) {
    std::vector<CellPart> parts;
    for (const auto& entry : slot_table.at(*s)) parts.push_back(entry.second);
    sheet->cells.insert_or_assign(*s, Cell{1, std::move(parts)});
  }

  // 12. Pending.
  std::map<std::string, std::int64_t> missing_by_name;
  for (const auto& l : data.lessons) {
    bool belongs = false;
    switch (kind) {
      case SheetKind::GRADE: belongs = l->section_id == key; break;
      case SheetKind::TEACHER: belongs = l->teacher_id == key || (l->is_split && l->aux_teacher_id == key); break;
      case SheetKind::ROOM: belongs = data.effective_room_id(*l) == key || data.effective_aux_room_id(*l) == key; break;
    }
    if (!belongs) continue;
    const Subject* subject = find(subjects, l->subject_id);
    if (!subject) continue;
    std::int64_t missing = 0;
    for (const auto& b : l->blocks())
      if (!seen.count(b.id)) missing += b.duration;
    if (missing > 0) missing_by_name[subject->name] += missing;
  }
  sheet->pending.assign(missing_by_name.begin(), missing_by_name.end());

  return sheet;
}

std::vector<SheetRef> build_sheets(const SchoolData& data, const std::vector<Ref<Placement>>& placements,
                                   SheetKind kind, const std::optional<std::filesystem::path>& base_dir) {
  std::vector<SheetRef> out;
  for (const auto& [key, label] : entity_keys(data, kind))
    out.push_back(build_sheet(data, placements, kind, key, base_dir));
  return out;
}

}  // namespace core::exporter::sheets
