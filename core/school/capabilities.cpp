/*
 * Matches typed subject entries to subject ids, and works out from lists and lessons who can teach
 * what and where. One matcher, resolve, serves both the rewriting of stored lists and the
 * reporting of entries that fail. The other queries compare ids exactly, so a list that still
 * holds an abbreviation counts for them only once resolve_lists has replaced it by the id. Only
 * resolve_lists changes the data it is given.
 */
#include "core/school/capabilities.hpp"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "core/base/text.hpp"

namespace core::capabilities {

// Ids are tried over the whole list before any abbreviation, so with one subject of id "MA" and
// another abbreviated "Ma", the entry " ma " gives "MA" and is not ambiguous.
Item resolve(std::string_view written, const std::vector<Ref<Subject>>& subjects) {
  const std::string key = text::casefold(text::strip(written));
  for (const auto& subject : subjects)
    if (text::casefold(subject->id) == key) return Item{std::string(written), subject->id};
  // All matches are collected instead of stopping at the first, because their number decides the
  // outcome: one resolves, none is unknown, and two or more are handed back as candidates.
  std::vector<std::string> found;
  for (const auto& subject : subjects)
    if (text::casefold(text::strip(subject->abbreviation)) == key) found.push_back(subject->id);
  if (found.size() == 1) return Item{std::string(written), found.front()};
  if (found.empty()) return Item{std::string(written), std::nullopt, std::string(UNKNOWN)};
  return Item{std::string(written), std::nullopt, std::string(AMBIGUOUS), std::move(found)};
}

bool resolve_lists(SchoolData& data) {
  bool changed = false;
  for (auto& teacher : data.teachers) {
    if (teacher->subjects_taught.empty()) continue;
    std::vector<std::string> resolved;
    for (const auto& entry : teacher->subjects_taught) {
      Item item = resolve(entry, data.subjects);
      // An entry that fails keeps its typed text, so nothing the user wrote is lost and problems
      // can still report it later.
      std::string id = item.subject_id ? std::move(*item.subject_id) : entry;
      // Repeats are looked for after resolving, since different spellings can meet in one id:
      // "MATH" and "ma" may both become "math", which is then stored once. A linear search keeps
      // the typed order.
      if (std::find(resolved.begin(), resolved.end(), id) == resolved.end()) resolved.push_back(std::move(id));
    }
    if (resolved == teacher->subjects_taught) continue;
    // The loop variable is a reference into data.teachers, so this assignment swaps the record in
    // the list itself. The lambda moves the resolved list out, so it must not be read afterwards.
    teacher = modified(teacher, [&](Teacher& t) { t.subjects_taught = std::move(resolved); });
    changed = true;
  }
  return changed;
}

std::vector<Item> problems(const SchoolData& data, const std::vector<std::string>& written) {
  std::vector<Item> out;
  for (const auto& entry : written) {
    Item item = resolve(entry, data.subjects);
    if (item.problem) out.push_back(std::move(item));
  }
  return out;
}

CapabilityMap taught_in_lessons(const SchoolData& data) {
  CapabilityMap out;
  for (const auto& lesson : data.lessons) {
    if (lesson->teacher_id != ANY_TEACHER) out[lesson->teacher_id].insert(lesson->subject_id);
    // An absent optional and an empty string both mean that there is no second teacher; without
    // the second test an entry under the id "" would appear.
    if (lesson->is_split && lesson->aux_teacher_id && !lesson->aux_teacher_id->empty()) {
      const bool own = lesson->aux_subject_id && !lesson->aux_subject_id->empty();
      out[*lesson->aux_teacher_id].insert(own ? *lesson->aux_subject_id : lesson->subject_id);
    }
  }
  return out;
}

std::vector<std::string> declared(const SchoolData& data, std::string_view teacher_id) {
  std::vector<std::string> out;
  for (const auto& teacher : data.teachers) {
    if (teacher->id != teacher_id) continue;
    // Walking the entries outside and the subjects inside keeps the order of the teacher's list.
    // The inner break adds an entry once even if two subjects share the id.
    for (const auto& entry : teacher->subjects_taught)
      for (const auto& subject : data.subjects)
        if (subject->id == entry) {
          out.push_back(entry);
          break;
        }
    break;
  }
  return out;
}

CapabilityMap effective(const SchoolData& data) {
  const CapabilityMap taught = taught_in_lessons(data);
  CapabilityMap out;
  for (const auto& teacher : data.teachers) {
    if (out.contains(teacher->id)) continue;
    std::set<std::string> subjects;
    for (auto& id : declared(data, teacher->id)) subjects.insert(std::move(id));
    // The lookup gives null for a teacher without lessons, who then has the declared subjects
    // alone. Teachers found only in lessons get no entry, because the loop runs over the teacher
    // list.
    if (const auto* lessons = taught.find(teacher->id)) subjects.insert(lessons->begin(), lessons->end());
    out.insert(teacher->id, std::move(subjects));
  }
  return out;
}

std::vector<std::string> sections_teaching(const SchoolData& data, std::string_view teacher_id,
                                           std::string_view subject_id) {
  std::unordered_map<std::string, std::size_t> position;
  for (std::size_t i = 0; i < data.sections.size(); ++i) position[data.sections[i]->id] = i;
  std::set<std::string> found;
  for (const auto& lesson : data.lessons) {
    if (lesson->teacher_id == teacher_id && lesson->subject_id == subject_id) found.insert(lesson->section_id);
    // Comparing an empty optional with a value is false, so a split lesson without a second
    // teacher needs no separate test here.
    if (lesson->is_split && lesson->aux_teacher_id == teacher_id) {
      const bool own = lesson->aux_subject_id && !lesson->aux_subject_id->empty();
      if ((own ? *lesson->aux_subject_id : lesson->subject_id) == subject_id) found.insert(lesson->section_id);
    }
  }
  // Unlisted sections rank after every listed one: their position is the number of distinct ids.
  const std::size_t missing = position.size();
  std::vector<std::pair<std::size_t, std::string>> keyed;
  for (const auto& id : found) {
    const auto it = position.find(id);
    keyed.emplace_back(it == position.end() ? missing : it->second, id);
  }
  std::stable_sort(keyed.begin(), keyed.end());
  std::vector<std::string> out;
  for (auto& item : keyed) out.push_back(std::move(item.second));
  return out;
}

std::vector<std::string> written_ids(const SchoolData& data, const std::set<std::string>& ids) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  // The subject list drives the loop because the set is in string order: for subjects math, art
  // and the set {art, math} the result is math, art.
  for (const auto& subject : data.subjects)
    if (ids.count(subject->id) && seen.insert(subject->id).second) out.push_back(subject->id);
  return out;
}

}  // namespace core::capabilities
