#include "ui/views/setup/setup.hpp"

#include <algorithm>
#include <utility>

#include "ui/look/theme.hpp"
#include "ui/views/classrooms/classrooms_subview.hpp"
#include "ui/views/grades_classes/grades_classes_subview.hpp"
#include "ui/views/host/navigation.hpp"
#include "ui/views/import_audit/import_audit_subview.hpp"
#include "ui/views/placeholder/placeholder_subview.hpp"
#include "ui/views/school/school_subview.hpp"
#include "ui/views/school_day/school_day_subview.hpp"
#include "ui/views/setup/setup_screen.hpp"
#include "ui/views/subjects/subjects_subview.hpp"
#include "ui/views/teachers/teachers_subview.hpp"
#include "ui/widgets/file_gate.hpp"
#include "ui/widgets/page_stack.hpp"

namespace ui::views {

using theme::px;
using theme::TOKENS;
namespace nav_ids = navigation;

namespace {

// The wait before each turn that prepares a hidden sub-view, once the loop went idle.
constexpr int PREPARE_WAIT_MS = 50;

}  // namespace

SubviewTable default_subviews() {
  SubviewTable table;
  for (const auto& [id, icon] : nav_ids::SETUP_SUBTABS) {
    table[std::string(id)] = placeholder_subview(std::string(id), std::string(icon));
  }
  table[std::string(nav_ids::IMPORT_AUDIT)] = import_audit_subview();
  table[std::string(nav_ids::SCHOOL)] = school_subview();
  table[std::string(nav_ids::SCHOOL_DAY)] = school_day_subview();
  table[std::string(nav_ids::GRADES_CLASSES)] = grades_classes_subview();
  table[std::string(nav_ids::SUBJECTS)] = subjects_subview();
  table[std::string(nav_ids::TEACHERS)] = teachers_subview();
  table[std::string(nav_ids::CLASSROOMS)] = classrooms_subview();
  return table;
}

SchoolSetupView::SchoolSetupView(const tk::Widget& content, ScreenHost& host, SubviewTable subviews) : host_(host) {
  frame_ = tk::Widget::create(content, "frame", {{"-bg", TOKENS.bg}, {"-bd", 0}, {"-highlightthickness", 0}});
  tk::Widget bar = tk::Widget::create(frame_, "frame", {{"-bg", TOKENS.bg}, {"-padx", px(16)}, {"-pady", px(6)}});
  bar.pack({.side = tk::Side::Top, .fill = tk::Fill::X});
  widgets::NavBar::Tabs tabs;
  for (const auto& [id, icon] : nav_ids::SETUP_SUBTABS) tabs.emplace_back(std::string(id), std::string(icon));
  pills_ = tk::make<widgets::PillTabs>(bar, tabs, [this](const std::string& subtab) { select_subtab(subtab); });
  pills_->widget().pack({.side = tk::Side::Left});
  body_ = tk::Widget::create(frame_, "frame", {{"-bg", TOKENS.bg}, {"-bd", 0}, {"-highlightthickness", 0}});
  body_.pack({.side = tk::Side::Top, .fill = tk::Fill::Both, .expand = true});
  body_.grid_rowconfigure(0, {.weight = 1});
  body_.grid_columnconfigure(0, {.weight = 1});
  // The sub-views that do not show take the body's size with it.
  body_.bind("<Configure>", [this](const tk::Event& e) {
    for (const auto& [id, view] : subviews_) page_stack::size_hidden(view->frame(), e.width, e.height);
  }, tk::Bind::Add);

  factories_ = default_subviews();
  for (auto& [id, factory] : subviews) factories_[id] = std::move(factory);
  auto first = factories_.at(std::string(nav_ids::IMPORT_AUDIT))(body_, host_, *this);
  subviews_.emplace_back(std::string(nav_ids::IMPORT_AUDIT), std::move(first));
  // The sub-views made later hear each change where they would have, had they been made here.
  subviews_place_ = host_.project().make_listener_place();
  retranslate();
  select_subtab(std::string(nav_ids::IMPORT_AUDIT));
  // After the sub-views, so that every notification reaches them before the area.
  unsubscribe_ = host_.project().subscribe([this](const core::project::Changes& changes) {
    on_project();
    if (changes.contains(core::project::FILE) && !core::project::saved_as_same_school(changes) &&
        host_.project().is_open())
      prepare_hidden();
  });
  on_project();
  made_open_ = host_.project().is_open();
  if (made_open_) prepare_hidden();
}

SchoolSetupView::~SchoolSetupView() {
  prepare_turn_.cancel();
  if (unsubscribe_) unsubscribe_();
}

void SchoolSetupView::on_project() {
  if (!pills_->widget().exists()) return;
  const bool open = host_.project().is_open();
  for (const auto& [id, icon] : nav_ids::SETUP_SUBTABS)
    pills_->set_enabled(std::string(id), setup::pill_enabled(id, open));
  if (!open) select_subtab(std::string(nav_ids::IMPORT_AUDIT));
}

void SchoolSetupView::prepare_hidden(std::size_t from, int wait_ms) {
  prepare_turn_.cancel();
  // The next turn comes once the loop is idle (what waits to be drawn has been drawn), and runs as
  // a timer, so that the idle work after it is not held up either. The first comes at once; each
  // later one a short wait after that, so that between two turns the window is mostly free for
  // the user's input and its own drawing.
  prepare_turn_ = frame_.after_idle([this, from, wait_ms] {
    prepare_turn_ = frame_.after(wait_ms, [this, from] {
      if (!host_.project().is_open()) return;
      for (const auto& [id, view] : subviews_) {
        const auto rank = static_cast<std::size_t>(
            std::find_if(nav_ids::SETUP_SUBTABS.begin(), nav_ids::SETUP_SUBTABS.end(),
                         [&id = id](const auto& tab) { return tab.first == id; }) -
            nav_ids::SETUP_SUBTABS.begin());
        if (rank < from || showing(id) || !view->prepare_step()) continue;
        prepare_hidden(rank, PREPARE_WAIT_MS);
        return;
      }
    });
  });
}

std::optional<std::string> SchoolSetupView::current_subtab() const { return pills_->selected(); }

SetupSubview* SchoolSetupView::made_subview(std::string_view subtab) const {
  for (const auto& [id, view] : subviews_)
    if (id == subtab) return view.get();
  return nullptr;
}

SetupSubview* SchoolSetupView::subview(std::string_view subtab) {
  SetupSubview* made = made_subview(subtab);
  return made != nullptr ? made : make_subview(subtab);
}

bool SchoolSetupView::make_ahead_step() {
  // One sub-view per turn, in the order of the sub-tabs: each is about a sixth of the area's
  // making, and the loop serves the window between them.
  for (const auto& [id, icon] : nav_ids::SETUP_SUBTABS)
    if (made_subview(id) == nullptr) return make_subview(id) != nullptr;
  return false;
}

SetupSubview* SchoolSetupView::make_subview(std::string_view subtab) {
  const auto factory = factories_.find(subtab);
  if (factory == factories_.end()) return nullptr;
  const core::project::Project::ListenAt place(host_.project(), subviews_place_);
  std::unique_ptr<SetupSubview> made = factory->second(body_, host_, *this);
  if (current_subtab() == subtab) {
    page_stack::show(made->frame());
  } else {
    // Under the sub-view that shows, should it ever be mapped; laid out at the body's size.
    made->frame().lower();
    page_stack::size_hidden(made->frame(), body_.width(), body_.height());
  }
  made->retranslate();
  file_gate::lock_added(frame_, made->frame());
  // Made once the area is in the window, with a school open: the sub-view hears the open it
  // missed, as a screen of the window made late does (the window tells the area's own making).
  if (host_.made_view(nav_ids::SCHOOL_SETUP) == this && host_.project().is_open() && !made->made_current())
    place.tell(catch_up_changes());
  // In the order of the sub-tabs.
  const auto rank = [](std::string_view id) {
    return std::find_if(nav_ids::SETUP_SUBTABS.begin(), nav_ids::SETUP_SUBTABS.end(),
                        [&](const auto& tab) { return tab.first == id; }) -
           nav_ids::SETUP_SUBTABS.begin();
  };
  const auto at = std::find_if(subviews_.begin(), subviews_.end(),
                               [&](const auto& other) { return rank(other.first) > rank(subtab); });
  return subviews_.emplace(at, std::string(subtab), std::move(made))->second.get();
}

bool SchoolSetupView::showing(std::string_view subtab) const {
  return host_.current_tab() == nav_ids::SCHOOL_SETUP && current_subtab() == subtab;
}

void SchoolSetupView::select_subtab(const std::string& subtab) {
  SetupSubview* view = subview(subtab);
  if (view == nullptr || !pills_->is_enabled(subtab)) return;
  pills_->select(subtab);
  // Only the shown sub-view is mapped: a change to a hidden one is laid out, not drawn. The pills
  // take no focus: a field of a sub-view left behind gives it up to the body at once, and its
  // focus-out commits its text; the shown sub-view takes it once it is mapped.
  tk::Interp& interp = frame_.interp();
  const std::string focused = interp.call({"focus"}).str();
  const std::string inside = body_.path() + ".";
  page_stack::show(view->frame());
  for (const auto& [id, other] : subviews_)
    if (other.get() != view) page_stack::hide(other->frame(), body_);
  if (focused.compare(0, inside.size(), inside) == 0) interp.call({"focus", view->frame().path()});
  shown(subtab);
  host_.refresh_status_checks();
}

void SchoolSetupView::shown(const std::string& subtab) {
  SetupSubview* view = subview(subtab);
  if (view != nullptr && host_.current_tab() == nav_ids::SCHOOL_SETUP) view->on_show();
}

void SchoolSetupView::on_show() {
  if (const auto subtab = current_subtab(); subtab && subview(*subtab)) shown(*subtab);
}

std::vector<widgets::StatusBar::Check> SchoolSetupView::status_checks() {
  const auto subtab = current_subtab();
  SetupSubview* view = subtab ? subview(*subtab) : nullptr;
  if (view == nullptr || host_.project().data() == nullptr) return {};
  return view->status_checks();
}

std::optional<edit_keys::Focus> SchoolSetupView::focus() const {
  tk::Interp& interp = frame_.interp();
  const std::string path = interp.call({"focus"}).str();
  if (path.empty()) return std::nullopt;
  // The focus may be in a window that is not ours (a combobox's drop-down list): ask Tk directly.
  edit_keys::Focus out;
  try {
    out.widget_class = interp.call({"winfo", "class", path}).str();
    if (out.widget_class == "TCombobox") out.readonly = interp.call({path, "instate", "readonly"}).str() == "1";
  } catch (const tk::Error&) {
    return std::nullopt;
  }
  return out;
}

bool SchoolSetupView::handle_key(const std::string& name) {
  const auto subtab = current_subtab();
  SetupSubview* view = subtab ? subview(*subtab) : nullptr;
  if (view == nullptr) return false;
  return edit_keys::handle_key(name, focus(), *view);
}

bool SchoolSetupView::select_entity(const std::string& subtab, const std::string& entity_id) {
  SetupSubview* view = subview(subtab);
  return view != nullptr && view->select_entity(entity_id);
}

std::string SchoolSetupView::commit_pending() {
  // Every sub-view made, the one shown first: a value typed or a draft held on one not shown goes in
  // too, and what stands in the way on one not shown brings the user to it.
  std::vector<std::string> subtabs;
  for (const auto& [id, icon] : nav_ids::SETUP_SUBTABS) subtabs.emplace_back(id);
  const std::optional<std::string> shown = current_subtab();
  for (const std::string& subtab : edit_keys::commit_order(shown, subtabs)) {
    SetupSubview* view = made_subview(subtab);
    if (view == nullptr) continue;
    std::string reason = view->commit_pending();
    if (reason.empty()) continue;
    if (subtab != shown) select_subtab(subtab);
    return reason;
  }
  return {};
}

bool SchoolSetupView::focus_class_row(const std::string& key) {
  auto* rows = subview_target_of<ClassRowsSubview>(subview(nav_ids::GRADES_CLASSES));
  return rows != nullptr && rows->focus_class_row(key);
}

void SchoolSetupView::assign_teachers() {
  select_subtab(std::string(nav_ids::GRADES_CLASSES));
  if (auto* rows = subview_target_of<ClassRowsSubview>(subview(nav_ids::GRADES_CLASSES))) rows->assign_teachers();
}

void SchoolSetupView::set_marks(const std::vector<std::string>& subtabs) {
  if (!setup::marks_change(marks_, subtabs)) return;
  marks_ = setup::marks_of(subtabs);
  label_pills();
}

void SchoolSetupView::label_pills() {
  for (const auto& [id, icon] : nav_ids::SETUP_SUBTABS)
    pills_->set_label(std::string(id), setup::pill_label(id, marks_), setup::pill_label(id, {std::string(id)}));
}

void SchoolSetupView::retranslate() {
  if (!frame_.exists()) return;
  Translatable::retranslate();
  label_pills();
  for (auto& [id, view] : subviews_) view->retranslate();
}

ScreenFactory setup_screen(SubviewTable subviews) {
  return [subviews = std::move(subviews)](const tk::Widget& content, ScreenHost& host, std::string_view, std::string_view) {
    return std::unique_ptr<Screen>(std::make_unique<SchoolSetupView>(content, host, subviews));
  };
}

ScreenFactory setup_screen() { return setup_screen({}); }

}  // namespace ui::views
