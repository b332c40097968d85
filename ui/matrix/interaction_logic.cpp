#include "ui/matrix/interaction_logic.hpp"

#include <cstdio>
#include <set>

#include "core/i18n.hpp"
#include "core/short_names.hpp"

namespace ui::matrix::interaction_logic {

namespace me = core::manual_edit;
namespace vm = view_models;

std::optional<std::string> overlay_kind(std::string_view kind) {
  if (kind == me::ORIGIN) return std::nullopt;
  if (kind == me::VALID) return "recommended";
  if (kind == me::WORSE) return "valid";
  return std::string(kind);
}

std::map<SlotKey, std::string> overlays(const me::Targets& targets) {
  std::map<SlotKey, std::string> out;
  for (const auto& [start, target] : targets)
    if (auto kind = overlay_kind(target.kind)) out.insert_or_assign(start, std::move(*kind));
  return out;
}

std::vector<int> rows_of(const core::problem::Problem& problem, const vm::GridModel& model, std::string_view view,
                         std::string_view block_id) {
  const auto it = problem.index_of.find(std::string(block_id));
  if (it == problem.index_of.end() || it->second < 0 || static_cast<std::size_t>(it->second) >= problem.blocks.size())
    return {};
  const auto& block = problem.blocks[static_cast<std::size_t>(it->second)];
  const auto id_at = [](const std::vector<std::string>& ids, int index) -> std::optional<std::string> {
    if (index < 0 || static_cast<std::size_t>(index) >= ids.size()) return std::nullopt;
    return ids[static_cast<std::size_t>(index)];
  };
  std::set<std::string> keys;
  if (view == vm::BY_TEACHER) {
    for (int t : block.teachers)
      if (auto id = id_at(problem.teacher_ids, t)) keys.insert(*id);
  } else if (view == vm::BY_CLASSROOM) {
    for (const auto& need : block.rooms)
      if (auto id = id_at(problem.room_ids, need.room)) keys.insert(*id);
  } else if (auto id = id_at(problem.section_ids, block.section)) {
    keys.insert(*id);
  }
  std::vector<int> out;
  for (std::size_t i = 0; i < model.rows.size(); ++i)
    if (keys.count(model.rows[i].key)) out.push_back(static_cast<int>(i));
  return out;
}

Names names(const core::SchoolData& data) {
  Names out;
  for (const auto& t : data.teachers) out.teachers.insert_or_assign(t->id, t->name);
  for (const auto& r : data.rooms) out.rooms.insert_or_assign(r->id, r->name);
  return out;
}

std::string block_label(const core::SchoolData& data, std::string_view block_id) {
  const auto hash = block_id.rfind('#');
  const std::string_view lesson_id = hash == std::string_view::npos ? std::string_view() : block_id.substr(0, hash);
  const core::Lesson* lesson = nullptr;
  for (const auto& l : data.lessons)
    if (l->id == lesson_id) {
      lesson = l.get();
      break;
    }
  if (!lesson) return std::string(block_id);
  std::string subject = lesson->subject_id;
  for (const auto& s : data.subjects)
    if (s->id == lesson->subject_id) {
      subject = s->name;
      break;
    }
  std::string section = lesson->section_id;
  for (const auto& s : data.sections)
    if (s->id == lesson->section_id) {
      section = core::short_names::label(*s);
      break;
    }
  return core::i18n::t("manual.block", {{"section", section}, {"subject", subject}});
}

std::string quality_text(double delta) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%+.2f", delta);
  return buffer;
}

std::string describe(const core::SchoolData& data, const me::Target& target) {
  std::vector<std::string> lines;
  if (target.kind == me::BLOCKED) {
    const me::Violation none{};
    const me::Violation& v = target.violation ? *target.violation : none;
    std::string resource;
    if (const auto* r = v.params.find("resource"); r && r->is_text()) resource = r->as_text();
    const Names n = names(data);
    if (auto it = n.teachers.find(resource); it != n.teachers.end()) {
      resource = it->second;
    } else if (auto room = n.rooms.find(resource); room != n.rooms.end()) {
      resource = room->second;
    }
    core::Params params{{"other_section", ""}, {"capacity", ""}, {"maximum", ""}};
    for (const auto& [name, value] : v.params) params.set(name, value);
    params.set("resource", resource);
    lines.push_back(core::i18n::t(v.message_key, params));
    if (v.blocking_block && !v.blocking_block->empty())
      lines.push_back(core::i18n::t("manual.target.blocked_by", {{"block", block_label(data, *v.blocking_block)}}));
  } else {
    const std::string other = block_label(data, target.other.value_or(""));
    if (target.kind == me::SWAP_TARGET) {
      lines.push_back(core::i18n::t("manual.target.swap", {{"block", other}}));
    } else if (target.kind == me::REPLACE_TARGET) {
      lines.push_back(core::i18n::t("manual.target.replace", {{"block", other}}));
    } else {
      lines.push_back(core::i18n::t(target.kind == me::VALID ? "manual.target.recommended" : "manual.target.valid"));
    }
    for (const auto& reason : target.reasons) lines.push_back(core::i18n::t("manual.reason." + reason));
    lines.push_back(core::i18n::t("manual.target.quality", {{"delta", quality_text(target.delta)}}));
  }
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}

}  // namespace ui::matrix::interaction_logic
