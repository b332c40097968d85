/*
 * Builds a sort store whose two callbacks read and write per-list entries under one application
 * setting.
 */
#include "ui/views/host/saved_sorts_logic.hpp"

#include "core/project/app_config.hpp"

namespace ui::views::saved_sorts {

namespace {

core::app_config::Value all_sorts() {
  core::app_config::Value all = core::app_config::get("list_sort");
  // A missing or wrongly typed setting becomes an empty object, so the lookup by name and the
  // insertion below work on it.
  if (!all.is_object()) all = core::app_config::Value::object();
  return all;
}

}  // namespace

widgets::tree_sort::SortStore settings() {
  return {.load =
              [](const std::string& name) {
                const core::app_config::Value all = all_sorts();
                const auto entry = all.find(name);
                // The pointer refers into `all`, which must stay a live local during parsing; a
                // list without an entry passes null.
                return widgets::tree_sort::parse_saved(entry == all.end() ? nullptr : &*entry);
              },
          .save =
              [](const std::string& name, const widgets::tree_sort::SortState& state) {
                core::app_config::Value all = all_sorts();
                all[name] = widgets::tree_sort::saved_form(state);
                core::app_config::update(core::app_config::Value{{"list_sort", all}});
              }};
}

}  // namespace ui::views::saved_sorts
