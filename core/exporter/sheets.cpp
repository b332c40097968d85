/*
 * Builds the timetable sheets of sections, teachers and rooms from the school's records and a list
 * of placements. SheetBuilder's constructor resolves the placements once and indexes them by
 * entity; build then assembles one sheet from those indexes: entity details, closures, cells and
 * the periods still to be placed. The free functions at the end each use a builder that lives for
 * one call, because it keeps references into the caller's data. A period's index in the school's
 * ordered periods is the coordinate that placements, spans and the final cut of a section's page
 * have in common.
 */
#include "core/exporter/sheets.hpp"

#include <algorithm>
#include <array>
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

// Gives null for an unknown id. The pointer is borrowed from the record the table holds, so it
// must not outlive the builder's data.
template <class T>
const T* find(const ById<T>& table, std::string_view id) {
  auto it = table.find(std::string(id));
  return it == table.end() ? nullptr : it->second.get();
}

// An absent id and an id without a record both give null, so callers need one test only.
template <class T>
const T* find_opt(const ById<T>& table, const std::optional<std::string>& id) {
  return id ? find(table, std::string_view(*id)) : nullptr;
}

// One part of a placed lesson before the sheet decides whether it shows it.
struct RawPart {
  const Subject* subject;
  // Null when the lesson names no teacher for this part or the id has no record; the part then
  // shows no teacher and is on no teacher's sheet.
  const Teacher* teacher;
  std::string room_id;
  // The group's name in a split lesson, empty in a whole one.
  std::string label;
};

// Where a block begins on the sheet; the duration counts consecutive rows from period_id
// downwards.
struct Start {
  std::string day;
  std::string period_id;
  std::int64_t duration;
};

}  // namespace

// The views point at literals and stay valid for good. kind_from_text reads this mapping
// backwards, so a new kind needs a case here as well as a place in KINDS.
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

// A grade sheet shows one section, so its availability is looked up under SECTION.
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
  // The index is the only link between these members and PRINT_CONTENT_FIELDS, so both lists must
  // have the same order and length. An option that is absent leaves the member at its default.
  bool* fields[] = {&out.logo,     &out.motto,    &out.school_data,     &out.principal_signature, &out.stamp_box,
                    &out.date_line, &out.homeroom, &out.teacher_contact, &out.valid_from,          &out.footer};
  for (std::size_t i = 0; i < PRINT_CONTENT_FIELDS.size(); ++i)
    if (const bool* v = options.find("print_" + std::string(PRINT_CONTENT_FIELDS[i]))) *fields[i] = *v;
  return out;
}

// Expands the cells into the single slots they fill: a cell of span 2 at Monday's third row gives
// that slot and Monday's fourth. It works on the sheet's own rows, so on a section's page the rows
// already cut away do not count. A cell that starts at no row or runs past the last one throws
// std::out_of_range.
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

// "Maths" with the label "A" becomes "Maths (A)"; an empty label leaves the text as it is.
std::string group(std::string_view text, std::string_view label) {
  if (label.empty()) return std::string(text);
  return std::string(text) + " (" + std::string(label) + ")";
}

// Gives key and label of each entity that gets a sheet, in sheet order. Sections are all listed,
// in the data's order and with the id as label. Teachers and rooms are listed only if some lesson
// uses them, which is judged by the lessons and not by the placements; rooms keep the data's
// order.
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
    // The id breaks ties, so two teachers of the same name keep their order whatever the order of
    // the records.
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

namespace {

// What the sheets of one school and timetable look up, made once for all the sheets built from
// them: the records by id, the rows of the day, the placements that can be drawn with their parts
// resolved, and for each kind of sheet which placements, lessons and availability rows concern
// which entity. A sheet then reads only what concerns its own entity.
class SheetBuilder {
 public:
  // Keeps a reference to data and pointers to the placements, so both must outlive the builder.
  SheetBuilder(const SchoolData& data, const std::vector<Ref<Placement>>& placements,
               const std::optional<std::filesystem::path>& base_dir);

  // Not const, because labels and closures are worked out on first use and kept. The key need not
  // be one that keys lists; an unknown one gives a sheet named by the key itself.
  SheetRef build(SheetKind kind, const std::string& key);
  // The entities entity_keys lists for the kind, in its order (listed once a kind).
  const std::vector<std::pair<std::string, std::string>>& keys(SheetKind kind);

 private:
  // A placement that can be drawn: its block, lesson and subject are known, its start period is a
  // row that is no break, and its day is a school day.
  struct Placed {
    const Placement* placement;
    const Block* block;
    const Lesson* lesson;
    // Index of the start period in ordered_, counted from 0.
    std::size_t row;
    std::vector<RawPart> parts;
    // The id of the section's own room, absent when the lesson's section is unknown.
    std::optional<std::string> homeroom;
  };
  using Index = std::unordered_map<std::string, std::vector<std::size_t>>;

  const std::unordered_map<std::string, std::string>& labels(SheetKind kind);
  const school_blocks::SlotMap<school_blocks::CommonBlock>& common(SheetKind kind, const Section* section);
  // Cuts a section's rows to its level's day.
  void own_day(TimetableSheet& sheet, Level level) const;
  // Needs the positions in rising order. Looking at the last entry is then enough to list a
  // placement once, for example when both groups of a split lesson share a teacher.
  static void add(Index& index, const std::string& key, std::size_t at) {
    auto& list = index[key];
    if (list.empty() || list.back() != at) list.push_back(at);
  }

  const SchoolData& data_;
  ById<Subject> subjects_;
  ById<Teacher> teachers_;
  ById<Room> rooms_;
  ById<Section> sections_;
  ById<Lesson> lessons_;
  std::unordered_map<std::string, Block> blocks_;
  std::vector<Ref<Period>> ordered_;
  // Period id to index in ordered_, and so also in rows_.
  std::unordered_map<std::string, std::size_t> row_of_;
  std::set<std::string> school_days_;
  School school_;
  std::vector<Row> rows_;
  std::vector<Placed> placed_;
  std::unordered_set<std::string> seen_;  // the blocks of the placements that can be drawn
  std::array<Index, 3> placed_by_;        // kind -> entity -> places in placed_, in order
  std::array<Index, 3> lessons_by_;       // kind -> entity -> places in data.lessons, in order
  std::array<Index, 3> availability_by_;  // kind -> entity -> places in data.availability
  std::unordered_map<std::string, std::int64_t> assigned_;  // teacher -> weekly periods
  std::array<std::optional<std::vector<std::pair<std::string, std::string>>>, 3> keys_{};  // kind -> listed entities
  std::array<std::optional<std::unordered_map<std::string, std::string>>, 3> labels_{};
  std::optional<school_blocks::SlotMap<school_blocks::CommonBlock>> school_wide_;
  // The closures of sections by level; the empty key serves sheets whose section is unknown.
  std::map<std::optional<Level>, school_blocks::SlotMap<school_blocks::CommonBlock>> by_level_;
};

// Places a kind in the builder's arrays of three, so the enumerators' values must stay within 0 to
// 2 unless the arrays grow.
std::size_t slot_of(SheetKind kind) { return static_cast<std::size_t>(kind); }

SheetBuilder::SheetBuilder(const SchoolData& data, const std::vector<Ref<Placement>>& placements,
                           const std::optional<std::filesystem::path>& base_dir)
    : data_(data),
      subjects_(by_id(data.subjects)),
      teachers_(by_id(data.teachers)),
      rooms_(by_id(data.rooms)),
      sections_(by_id(data.sections)),
      lessons_(by_id(data.lessons)),
      ordered_(data.ordered_periods()) {
  // Must be complete before the placements are read: each Placed keeps the address of its block in
  // this map, which is not changed afterwards.
  for (auto& b : data.blocks()) blocks_[b.id] = b;
  for (std::size_t i = 0; i < ordered_.size(); ++i) row_of_[ordered_[i]->id] = i;
  const auto& cfg = data.config;
  school_days_.insert(cfg.school_days.begin(), cfg.school_days.end());

  std::optional<std::filesystem::path> logo;
  if (cfg.logo_path) {
    std::filesystem::path p(*cfg.logo_path);
    // With the base folder /school a stored logo.png becomes /school/logo.png. An absolute path,
    // or any path without a base folder, is taken as stored.
    logo = (!p.is_absolute() && base_dir) ? *base_dir / p : p;
  }
  school_ = School{cfg.school_name, cfg.city,    cfg.school_year,      cfg.principal,
                   logo,            data.logo,   cfg.motto,            cfg.address,
                   cfg.establishment_code,       cfg.shift,            cfg.principal_position,
                   cfg.valid_from,  cfg.country, cfg.code_label};
  rows_.reserve(ordered_.size());
  for (const auto& p : ordered_) rows_.push_back({p->id, p->label, p->start_time, p->end_time, p->is_break});

  // The placements in block order, each with its parts resolved once.
  std::vector<const Placement*> sorted;
  sorted.reserve(placements.size());
  for (const auto& p : placements) sorted.push_back(p.get());
  // Block order gives the lessons that share a slot a fixed order on the page, whatever the order
  // of the placements. Being stable, the sort keeps two placements of one block in the caller's
  // order, and build then takes the start of the later one.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Placement* a, const Placement* b) { return a->block_id < b->block_id; });
  for (const Placement* pl : sorted) {
    auto b = blocks_.find(pl->block_id);
    if (b == blocks_.end()) continue;
    const Block& block = b->second;
    const Lesson* lesson = find(lessons_, block.lesson_id);
    if (!lesson) continue;
    const Subject* subject = find(subjects_, lesson->subject_id);
    if (!subject) continue;
    auto row = row_of_.find(pl->period_id);
    if (row == row_of_.end()) continue;
    if (ordered_[row->second]->is_break || !school_days_.count(pl->day)) continue;
    // Reached only by placements that can be drawn. A block placed on a break or outside the
    // school days is skipped above, is missing here and so still counts as pending.
    seen_.insert(block.id);

    // A stored room that is no room of the school (the import check reports it) is not printed as
    // one: the class's own room is.
    const auto room_of = [&](const std::string& stored, const std::optional<std::string>& own) {
      // Without a room of its own to fall back on, the lesson keeps the unknown id, and
      // name_of_room gives that id back in place of a name.
      return find(rooms_, stored) || !own ? stored : *own;
    };
    Placed entry{pl, &block, lesson, row->second, {}, std::nullopt};
    entry.parts.push_back({subject, find(teachers_, lesson->teacher_id), room_of(pl->room_id, data.effective_room_id(*lesson)),
                           lesson->is_split ? lesson->effective_group_1_label() : std::string()});
    if (lesson->is_split) {
      const Subject* aux = find_opt(subjects_, lesson->aux_subject_id);
      // The second group takes the first group's subject when it has none of its own, and the
      // placement's main room when no second room is stored. Its teacher has no such fallback and
      // may stay null.
      entry.parts.push_back({aux ? aux : subject, find_opt(teachers_, lesson->aux_teacher_id),
                             room_of((pl->aux_room_id && !pl->aux_room_id->empty()) ? *pl->aux_room_id : pl->room_id,
                                     data.effective_aux_room_id(*lesson)),
                             lesson->effective_group_2_label()});
    }
    if (const Section* lesson_section = find(sections_, lesson->section_id))
      entry.homeroom = lesson_section->homeroom_id;
    // The index the entry gets from push_back below. The lists are filled first because they read
    // entry.parts, which the move empties.
    const std::size_t at = placed_.size();
    add(placed_by_[slot_of(SheetKind::GRADE)], lesson->section_id, at);
    for (const RawPart& part : entry.parts) {
      if (part.teacher) add(placed_by_[slot_of(SheetKind::TEACHER)], part.teacher->id, at);
      add(placed_by_[slot_of(SheetKind::ROOM)], part.room_id, at);
    }
    placed_.push_back(std::move(entry));
  }

  for (std::size_t i = 0; i < data.lessons.size(); ++i) {
    const Lesson& l = *data.lessons[i];
    add(lessons_by_[slot_of(SheetKind::GRADE)], l.section_id, i);
    add(lessons_by_[slot_of(SheetKind::TEACHER)], l.teacher_id, i);
    // One teacher holding both groups counts once: a split lesson of 3 weekly periods adds 3 to
    // that teacher's load, not 6, while two different teachers get 3 each.
    const bool second_teacher = l.is_split && l.aux_teacher_id && *l.aux_teacher_id != l.teacher_id;
    if (second_teacher) add(lessons_by_[slot_of(SheetKind::TEACHER)], *l.aux_teacher_id, i);
    const auto room = data.effective_room_id(l);
    const auto aux_room = data.effective_aux_room_id(l);
    if (room) add(lessons_by_[slot_of(SheetKind::ROOM)], *room, i);
    if (aux_room && aux_room != room) add(lessons_by_[slot_of(SheetKind::ROOM)], *aux_room, i);
    // Sums all lessons, placed or not, so this is the load assigned and not the load on the
    // timetable.
    assigned_[l.teacher_id] += l.weekly_periods;
    if (second_teacher) assigned_[*l.aux_teacher_id] += l.weekly_periods;
  }
  for (std::size_t i = 0; i < data.availability.size(); ++i) {
    const auto& a = *data.availability[i];
    for (const SheetKind kind : KINDS)
      if (a.entity_type == entity_of(kind)) add(availability_by_[slot_of(kind)], a.entity_id, i);
  }
}

const std::vector<std::pair<std::string, std::string>>& SheetBuilder::keys(SheetKind kind) {
  auto& keys = keys_[slot_of(kind)];
  // Filled once and never replaced, so build_sheets can walk through the list while build reads it
  // again through labels.
  if (!keys) keys = entity_keys(data_, kind);
  return *keys;
}

const std::unordered_map<std::string, std::string>& SheetBuilder::labels(SheetKind kind) {
  auto& labels = labels_[slot_of(kind)];
  if (!labels) {
    labels.emplace();
    for (const auto& [k, label] : keys(kind)) (*labels)[k] = label;
  }
  return *labels;
}

// Sections get the closures of their level, teachers and rooms those of the whole school. Each
// table is made on first request. The returned reference stays valid when other levels are added,
// since std::map does not move its values.
const school_blocks::SlotMap<school_blocks::CommonBlock>& SheetBuilder::common(SheetKind kind, const Section* section) {
  if (kind != SheetKind::GRADE) {
    if (!school_wide_) school_wide_ = school_blocks::school_wide(data_);
    return *school_wide_;
  }
  const std::optional<Level> level = section ? std::optional<Level>(section->level) : std::nullopt;
  auto it = by_level_.find(level);
  if (it == by_level_.end()) it = by_level_.emplace(level, school_blocks::for_level(data_, level)).first;
  return it->second;
}

// Starts from all rows of the day and adds closures, then cells, then pending periods. The cut to
// a section's own day comes last: merging cells needs the uncut row indexes, and the cut must know
// which rows the cells use.
SheetRef SheetBuilder::build(SheetKind kind, const std::string& key) {
  const std::size_t k = slot_of(kind);
  const auto& cfg = data_.config;

  // Name.
  std::string name = key;
  // The listed label comes first, then the record's own name, so a teacher without lessons or an
  // unused room still gets a name. Failing both, the key stands.
  if (const auto named = labels(kind).find(key); named != labels(kind).end()) name = named->second;
  if (kind == SheetKind::TEACHER)
    if (const Teacher* t = find(teachers_, key)) name = t->name;
  if (kind == SheetKind::ROOM)
    if (const Room* r = find(rooms_, key)) name = r->name;

  // The sheet gets its own copy of the rows, because own_day erases from it.
  auto sheet = std::make_shared<TimetableSheet>(TimetableSheet{kind, key, name, school_, cfg.school_days, rows_});

  // Extras.
  const Section* section = kind == SheetKind::GRADE ? find(sections_, key) : nullptr;
  if (section) {
    sheet->grade_name = section->grade_name;
    sheet->section_label = section->section;
    if (const Teacher* t = find_opt(teachers_, section->homeroom_teacher_id)) sheet->homeroom_teacher = t->name;
    if (const Room* r = find(rooms_, section->homeroom_id)) sheet->homeroom_room = r->name;
  }
  if (kind == SheetKind::TEACHER)
    if (const Teacher* t = find(teachers_, key)) {
      sheet->email = t->email;
      sheet->phone = t->phone;
      sheet->contract_hours = t->contract_hours;
      const auto assigned = assigned_.find(key);
      sheet->assigned_periods = assigned == assigned_.end() ? 0 : assigned->second;
    }
  if (kind == SheetKind::ROOM)
    if (const Room* r = find(rooms_, key)) sheet->capacity = r->capacity;

  // Common closures.
  for (const auto& [slot, block] : common(kind, section)) {
    // A common closure goes into both tables, and closed carries its reason. The two sources
    // further down only add to unavailable and give no reason.
    sheet->unavailable.insert(slot);
    sheet->closed.insert_or_assign(slot, block.reason);
  }

  // The entity's own availability.
  if (const auto rows = availability_by_[k].find(key); rows != availability_by_[k].end())
    for (const std::size_t i : rows->second) {
      const auto& a = *data_.availability[i];
      // Spreads one availability row over the single slots it covers, leaving out breaks;
      // overlapping rows fall together in the set.
      for (const auto& day : cfg.school_days)
        for (const auto& p : ordered_)
          if (!p->is_break && a.covers(day, p->id)) sheet->unavailable.insert({day, p->id});
    }

  // Periods of other levels.
  if (section)
    for (const auto& p : ordered_)
      if (!p->is_break && !p->applies_to_level(section->level))
        for (const auto& day : cfg.school_days) sheet->unavailable.insert({day, p->id});

  // Lesson parts.
  auto name_of_room = [&](const std::string& id) -> std::string {
    if (id.empty()) return {};
    const Room* r = find(rooms_, id);
    return r ? r->name : id;
  };
  auto grade_of = [&](const std::string& id) -> std::string {
    const Section* s = find(sections_, id);
    return s ? short_names::label(*s) : id;
  };
  // Each part carries its block's id, so the merging step can tell whether a block has a slot to
  // itself.
  OrderedMap<Slot, std::vector<std::pair<std::string, CellPart>>, SlotHash> slot_table;
  std::map<std::string, Start> starts;  // ordered by block id
  // An empty list with a lasting address, so that the loops below can take a reference either way
  // and need not copy an index list.
  static const std::vector<std::size_t> NONE;
  const auto concerning = placed_by_[k].find(key);
  for (const std::size_t at : concerning == placed_by_[k].end() ? NONE : concerning->second) {
    const Placed& entry = placed_[at];
    const Placement* pl = entry.placement;
    const Block& block = *entry.block;
    const Lesson* lesson = entry.lesson;
    std::vector<CellPart> shown;
    for (const RawPart& part : entry.parts) {
      const std::string teacher_name = part.teacher ? part.teacher->name : std::string();
      std::string line2, line3;
      if (kind == SheetKind::GRADE) {
        if (lesson->section_id != key) continue;
        line2 = teacher_name;
        // On a section's page the room is printed only where it differs from the section's own. An
        // absent homeroom differs from every id, so the room is then shown.
        line3 = part.room_id != entry.homeroom ? name_of_room(part.room_id) : std::string();
      } else if (kind == SheetKind::TEACHER) {
        // When two teachers share a split lesson, the placement is indexed under both, and this
        // test leaves each with their own group only.
        if (!part.teacher || part.teacher->id != key) continue;
        line2 = grade_of(lesson->section_id);
        line3 = name_of_room(part.room_id);
      } else {
        if (part.room_id != key) continue;
        line2 = grade_of(lesson->section_id);
        line3 = teacher_name;
      }
      // The short form carries just the label's first letter in upper case: "PE" with the label
      // "boys" becomes "PE (B)".
      const std::string marker = core::text::upper(core::text::left(part.label, 1));
      shown.push_back({group(part.subject->name, part.label), group(part.subject->abbreviation, marker),
                       std::move(line2), std::move(line3), part.subject->color_hex});
    }
    if (shown.empty()) continue;

    starts.insert_or_assign(block.id, Start{pl->day, pl->period_id, block.duration});
    for (std::int64_t n = 0; n < block.duration; ++n) {
      const std::size_t r = entry.row + static_cast<std::size_t>(n);
      // Rows past the end of the day are dropped, so a block of 3 starting at the seventh of 8
      // rows fills two slots.
      if (r >= ordered_.size()) break;
      auto& list = slot_table[{pl->day, ordered_[r]->id}];
      for (const auto& part : shown) list.emplace_back(block.id, part);
    }
  }

  // Merged cells.
  std::set<Slot> done;
  // A block becomes one tall cell when it has every one of its slots to itself. If a block on the
  // first two rows shares the second with another, neither slot is merged for it: the first
  // becomes a single cell with its parts, the second a single cell with the parts of both.
  for (const auto& [block_id, start] : starts) {
    const std::size_t first = row_of_.at(start.period_id);
    std::vector<Slot> slots;
    for (std::int64_t n = 0; n < start.duration; ++n) {
      const std::size_t r = first + static_cast<std::size_t>(n);
      if (r >= ordered_.size()) break;
      slots.push_back({start.day, ordered_[r]->id});
    }
    // A block that ran past the last row is not merged; the slots it did fill are drawn as single
    // cells.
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
    // The first slot is enough, since the same parts were entered at each slot of the block.
    for (const auto& entry : slot_table.at(slots.front())) parts.push_back(entry.second);
    sheet->cells.insert_or_assign(slots.front(), Cell{start.duration, std::move(parts)});
    done.insert(slots.begin(), slots.end());
  }

  // Single cells, by slot.
  std::vector<const Slot*> singles;
  for (const auto& entry : slot_table)
    if (!done.count(entry.first)) singles.push_back(&entry.first);
  // These are pointers to the table's keys, so the table must not change between here and the end
  // of the loop.
  std::sort(singles.begin(), singles.end(), [](const Slot* a, const Slot* b) { return *a < *b; });
  for (const Slot* s : singles) {
    std::vector<CellPart> parts;
    // Holds the parts of all blocks in the slot, in block order.
    for (const auto& entry : slot_table.at(*s)) parts.push_back(entry.second);
    sheet->cells.insert_or_assign(*s, Cell{1, std::move(parts)});
  }

  // Pending.
  std::map<std::string, std::int64_t> missing_by_name;
  const auto own = lessons_by_[k].find(key);
  for (const std::size_t i : own == lessons_by_[k].end() ? NONE : own->second) {
    const Lesson& l = *data_.lessons[i];
    const Subject* subject = find(subjects_, l.subject_id);
    if (!subject) continue;
    std::int64_t missing = 0;
    for (const auto& b : l.blocks())
      if (!seen_.count(b.id)) missing += b.duration;
    if (missing > 0) missing_by_name[subject->name] += missing;
  }
  sheet->pending.assign(missing_by_name.begin(), missing_by_name.end());

  if (section) own_day(*sheet, section->level);
  return sheet;
}

// Finds the first and last row to keep and removes everything outside from rows, unavailable and
// closed. Cells need no filter, because the range is widened to hold them. With level periods on
// rows 1 to 5 of 0 to 7 and a cell of span 2 on row 6, rows 1 to 7 stay and only row 0 goes.
// Breaks inside the range stay too.
void SheetBuilder::own_day(TimetableSheet& sheet, Level level) const {
  // A section's page shows its own level's day: from its level's first period to its last, with
  // the rows of any lesson drawn outside them, which no page may lose.
  std::optional<std::size_t> first, last;
  const auto take = [&](std::size_t row) {
    first = first ? std::min(*first, row) : row;
    last = last ? std::max(*last, row) : row;
  };
  for (std::size_t row = 0; row < ordered_.size(); ++row)
    if (!ordered_[row]->is_break && ordered_[row]->applies_to_level(level)) take(row);
  // A level without any period of its own keeps the whole day.
  if (!first) return;
  for (const auto& [slot, cell] : sheet.cells) {
    const auto row = row_of_.find(slot.period_id);
    if (row == row_of_.end()) continue;
    take(row->second);
    // A cell of span 2 on row 4 also takes row 5. The inner maximum keeps a span below 1 from
    // reaching backwards, the minimum keeps the end on the last row.
    take(std::min(ordered_.size() - 1, row->second + static_cast<std::size_t>(std::max<std::int64_t>(cell.span, 1)) - 1));
  }
  if (*first == 0 && *last + 1 == ordered_.size()) return;
  std::set<std::string> outside;
  for (std::size_t row = 0; row < ordered_.size(); ++row)
    if (row < *first || row > *last) outside.insert(ordered_[row]->id);
  std::erase_if(sheet.rows, [&](const Row& r) { return outside.count(r.period_id) != 0; });
  std::erase_if(sheet.unavailable, [&](const Slot& s) { return outside.count(s.period_id) != 0; });
  OrderedMap<Slot, std::string, SlotHash> closed;
  for (const auto& [slot, reason] : sheet.closed)
    if (!outside.count(slot.period_id)) closed.insert_or_assign(slot, reason);
  sheet.closed = std::move(closed);
}

}  // namespace

// Indexes the whole school for a single sheet; a caller that needs many is better served by
// build_sheets, which shares one builder among them.
SheetRef build_sheet(const SchoolData& data, const std::vector<Ref<Placement>>& placements, SheetKind kind,
                     std::string_view key, const std::optional<std::filesystem::path>& base_dir) {
  return SheetBuilder(data, placements, base_dir).build(kind, std::string(key));
}

std::vector<SheetRef> build_sheets(const SchoolData& data, const std::vector<Ref<Placement>>& placements,
                                   SheetKind kind, const std::optional<std::filesystem::path>& base_dir) {
  // The list at 0 exists even when the kind has no entities, because the overload below adds one
  // list per requested kind.
  return build_sheets(data, placements, std::array{kind}, base_dir)[0];
}

std::vector<std::vector<SheetRef>> build_sheets(const SchoolData& data, const std::vector<Ref<Placement>>& placements,
                                                std::span<const SheetKind> kinds,
                                                const std::optional<std::filesystem::path>& base_dir) {
  SheetBuilder builder(data, placements, base_dir);
  std::vector<std::vector<SheetRef>> out;
  for (const SheetKind kind : kinds) {
    // One list per requested kind, in the order asked for, and empty when the kind lists no
    // entity.
    auto& sheets = out.emplace_back();
    for (const auto& [key, label] : builder.keys(kind)) sheets.push_back(builder.build(kind, key));
  }
  return out;
}

}  // namespace core::exporter::sheets
