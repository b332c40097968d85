/*
 * Stands between one catalog screen and its surroundings: calls from the setup area are passed
 * down to the screen, and the screen's requests are passed up to the host and the area. The screen
 * is reached through a weak reference that is locked for each call, so once it is gone the
 * downward calls do nothing or return an empty or false answer. The upward calls do not need the
 * screen at all.
 */
#include "ui/views/catalog/catalog_subview.hpp"

#include <algorithm>
#include <utility>

#include "core/i18n/i18n.hpp"

namespace ui::views {

CatalogSubview::CatalogSubview(const tk::Widget& body, ScreenHost& host, SetupArea& area, std::string subtab,
                               const CatalogFactory& make)
    : host_(host), area_(area), subtab_(std::move(subtab)) {
  made_open_ = host.project().is_open();
  // Read before the screen is built, so a change of texts during the building still shows up as a
  // different revision in retranslate.
  made_texts_ = core::i18n::texts_revision();
  // The factory receives this object while it is still under construction: host_, area_ and
  // subtab_ are already set, but frame_ and screen_ are not.
  const std::shared_ptr<CatalogView> screen = make(body, host.project(), *this);
  frame_ = screen->widget();
  // The local shared pointer ends with the constructor, so something else must own the screen from
  // then on.
  screen_ = screen;
}

CatalogSubview::~CatalogSubview() {
  // The frame may already have gone, for instance together with its parent widget, so it is
  // destroyed only if it still exists.
  if (!frame_.is_null() && frame_.exists()) frame_.destroy();
}

// ---- SetupSubview ------------------------------------------------------------------------------------

void CatalogSubview::retranslate() {
  // The exchange empties made_texts_, so at most the first call can be skipped. Built at revision
  // 7, a first call at 7 returns early because the texts are current; a second call at 7 goes
  // through.
  if (const std::optional<std::uint64_t> made = std::exchange(made_texts_, std::nullopt);
      made && *made == core::i18n::texts_revision())
    return;
  if (auto screen = screen_.lock()) screen->retranslate();
}

void CatalogSubview::on_show() {
  if (auto screen = screen_.lock()) screen->on_show();
}

bool CatalogSubview::prepare_step() {
  auto screen = screen_.lock();
  return screen && screen->prepare_step();
}

std::vector<widgets::StatusBar::Check> CatalogSubview::status_checks() {
  auto screen = screen_.lock();
  if (!screen || host_.project().data() == nullptr) return {};
  return screen->status_checks();
}

bool CatalogSubview::select_entity(const std::string& entity_id) {
  auto screen = screen_.lock();
  if (!screen) return false;
  // The entities are asked rather than the tree, because a search can hide rows from the tree. An
  // unknown id returns before the search text is touched.
  const std::vector<Entity> entities = screen->entities();
  const bool known = std::any_of(entities.begin(), entities.end(),
                                 [&entity_id](const Entity& entity) { return catalog::entity_id(entity) == entity_id; });
  if (!known) return false;
  // A search that hides the row would leave the entity inspected but not selected in the roster.
  if (!screen->tree().exists_item(entity_id) && !screen->search_var().get().empty()) screen->search_var().set("");
  screen->select(entity_id);
  return true;
}

// Undo and redo go through the screen's key handling under these names, and its answer is handed
// back unchanged.
bool CatalogSubview::undo() {
  auto screen = screen_.lock();
  return screen && screen->handle_key("undo");
}

bool CatalogSubview::redo() {
  auto screen = screen_.lock();
  return screen && screen->handle_key("redo");
}

std::string CatalogSubview::commit_pending() {
  auto screen = screen_.lock();
  return screen ? screen->commit_pending() : std::string();
}

// ---- CatalogDelegate -------------------------------------------------------------------------------------

bool CatalogSubview::in_view(std::string_view name) const { return area_.showing(name); }

TypingGate* CatalogSubview::gate() { return host_.gate(); }

void CatalogSubview::after_data_edit() { host_.after_data_edit(); }

void CatalogSubview::changed_outside() { host_.files().changed_outside(); }

void CatalogSubview::download_base() { host_.files().download_base(); }

void CatalogSubview::import_base(const std::string& sheet) { host_.files().import_base(std::nullopt, sheet); }

void CatalogSubview::toast(const std::string& text, std::string_view level) { host_.toast(text, level); }

void CatalogSubview::show_in_matrix(const std::string& view_key, const std::string& key, const std::string& day,
                                    const std::string& period_id) {
  host_.show_in_matrix(view_key, key, day, period_id);
}

bool CatalogSubview::show_export(const std::string& kind, const std::string& key) { return host_.show_export(kind, key); }

bool CatalogSubview::show_class(const std::string& section_id, const std::string& class_key) {
  return host_.show_class(section_id, class_key);
}

}  // namespace ui::views
