#pragma once
// The school form: the school setup area's sub-view of the school's own data (identity, official
// data and address, authorities, the school cycle with the names of the levels, the school days,
// the logo and the letterhead). Two equal columns of titled panels whose fields sit in grid rows
// sharing the width by weight. The form keeps no copy of the data: it reloads every field from the
// project at every change of the file, the data or a solver run.
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/image.hpp"
#include "core/project/project.hpp"
#include "ui/tk/tk.hpp"
#include "ui/tk/variable.hpp"
#include "ui/views/host/setup_subview.hpp"
#include "ui/views/school/school_logic.hpp"
#include "ui/widgets/inputs.hpp"
#include "ui/widgets/scroll_frame.hpp"
#include "ui/widgets/section_panel.hpp"

namespace ui::views {

// What the form asks of the main window.
class SchoolDelegate {
 public:
  virtual ~SchoolDelegate() = default;
  // Whether the form may be in front; while it is not, a run's start or end leaves the reload to
  // the next showing.
  virtual bool in_view() const = 0;
  // The school-days link: the school-day sub-tab.
  virtual void show_periods() = 0;
  // The workbook changed on disk since it was read: ask what to do.
  virtual void changed_outside() = 0;
  // After the form's data edit: a warning when placements no longer fit.
  virtual void after_data_edit() = 0;
  // A transient message at a level ("OK", "WARN", "ERROR").
  virtual void toast(const std::string& text, std::string_view level) = 0;
  // The window's gate: true once what is typed on every screen went in.
  virtual bool pass_gate() { return true; }
};

// Made by its adapter (school_subview), which answers its host from the window.
class SchoolView : public SetupSubview {
 public:
  // The widgets of one field.
  struct Field {
    school::FieldKind kind = school::FieldKind::ENTRY;
    tk::Widget cell;
    tk::Widget caption;
    tk::Widget input;  // the entry, the combobox, the choice's combobox or the date's frame
    tk::Widget hint;
    tk::Variable var;                                        // text and date fields
    std::shared_ptr<widgets::Choice> choice;                 // an enumeration
    std::array<std::shared_ptr<widgets::Choice>, 3> date{};  // day, month, year
  };

  SchoolView(const tk::Widget& parent, core::project::Project& project, SchoolDelegate& host);
  ~SchoolView() override;
  SchoolView(const SchoolView&) = delete;
  SchoolView& operator=(const SchoolView&) = delete;

  // Today's date for the years the date field offers; the computer's local date when unset (tests
  // set it).
  static inline std::function<std::chrono::year_month_day()> today;

  // ---- SetupSubview ----
  const tk::Widget& frame() const override { return frame_; }
  // Catches up with a change that came while the screen was hidden.
  void on_show() override;
  // A reload left while the screen was hidden is done in an idle turn that readies the hidden
  // sub-tabs.
  bool prepare_step() override;
  // Sets every caption, title and link in the interface language, then reloads the values.
  void retranslate() override;
  // Take back, or apply again, the project's latest data edit, whichever screen made it.
  bool undo() override;
  bool redo() override;
  // Commits every typed field whose text the user changed, as leaving it does: the problem of the
  // first one refused (shown under it), "" when none was.
  std::string commit_pending() override;

  // Fills every field from the project: values, options, states, the blocked reason, the address
  // block, the school days, the logo and the letterhead button.
  void reload();
  // Why the form cannot be edited now, translated; empty when it can.
  std::string blocked_reason() const;

  // Validates a typed field live and shows or hides its hint.
  std::string check(const std::string& key);
  // Writes a field's value when the user changed it and it differs from the stored one; true when
  // written.
  bool commit(const std::string& key);
  // Picks a date in the date parts by program (none, or a value not offered, picks the empty item),
  // then goes on as a pick of the user's; true when written.
  bool set_date(const std::string& key, std::optional<int> day, std::optional<int> month, std::optional<int> year);
  // A pick in the drop-down list of the shift or the institution kind.
  void picked(const std::string& key);
  // The school-days link: the school-day editor.
  void edit_days();
  // The address-labels dialog of the custom country; true when labels were written.
  bool edit_labels();
  // The logo: a picture chosen in the file dialog, the configured picture file embedded, the stored
  // picture removed; true when written.
  bool choose_logo();
  bool set_logo_file(const std::filesystem::path& path);
  bool embed_logo_file();
  bool remove_logo();
  // The configured picture file, when it names an existing regular file.
  std::optional<std::filesystem::path> legacy_logo() const;
  // The letterhead preview; false when the school has nothing to show.
  bool show_letterhead();

  // ---- readers ----
  std::string hint_text(const std::string& key) const;
  std::string field_text(const std::string& key) const;
  const Field& field(std::string_view key) const;
  const std::vector<std::pair<std::string, Field>>& fields() const { return fields_; }
  const tk::Widget& caption(std::string_view key) const;
  widgets::SectionPanel& panel(std::string_view group) const;
  const tk::Widget& blocked_label() const { return blocked_; }
  const tk::Widget& letterhead_button() const { return letterhead_button_; }
  const tk::Widget& custom_link() const { return custom_link_; }
  const tk::Widget& days_text() const { return days_text_; }
  const tk::Widget& days_link() const { return days_link_; }
  const tk::Canvas& logo_preview() const { return logo_preview_; }
  const tk::Widget& choose_button() const { return choose_button_; }
  const tk::Widget& embed_button() const { return embed_button_; }
  const tk::Widget& remove_button() const { return remove_button_; }
  const tk::Widget& logo_note() const { return logo_note_; }
  const std::string& logo_source() const { return logo_source_; }
  const std::optional<std::pair<int, int>>& logo_size() const { return logo_size_; }
  int reloads() const { return reloads_; }

 private:
  std::shared_ptr<widgets::SectionPanel> build_group(const tk::Widget& parent, const school::GroupSpec& group);
  tk::Widget build_field(const tk::Widget& parent, std::string_view key);
  void build_logo(const tk::Widget& parent);
  void build_days(const tk::Widget& parent);
  // A press on the form's background (its frames and labels under `w`) takes the focus to the
  // form: the field being typed in commits, and undo and redo reach the form's history.
  void take_background_clicks(const tk::Widget& w);
  void on_project(const core::project::Changes& changes);
  void show_hint(const std::string& key, const std::string& text);
  void load_date(const std::string& key, const core::FieldValue& value, bool editable);
  bool date_chosen(const std::string& key);
  void show_address();
  void render_logo(bool editable);
  bool apply(std::vector<core::workbook_fixes::RawEdit> edits);
  bool undo_with(const std::function<bool()>& action);
  Field& field_of(std::string_view key);

  core::project::Project& project_;
  SchoolDelegate& host_;
  tk::Widget frame_;
  std::vector<std::pair<std::string, Field>> fields_;
  std::vector<std::pair<std::string, tk::Widget>> captions_;  // every field, "logo" and "school_days"
  std::vector<std::pair<std::string, tk::Widget>> hints_;     // every field and "school_days"
  // The whole text of each field's hint shown on its caption's line, by key.
  std::map<std::string, std::shared_ptr<std::string>> hint_texts_;
  std::vector<std::pair<std::string, std::shared_ptr<widgets::SectionPanel>>> panels_;
  bool loading_ = false;
  bool busy_ = false;
  tk::Widget blocked_;
  std::shared_ptr<widgets::ScrollFrame> scroll_;
  tk::Widget letterhead_button_;
  tk::Widget custom_link_;
  tk::Canvas logo_preview_;
  tk::Widget choose_button_, embed_button_, remove_button_;
  tk::Widget logo_note_;
  std::optional<tk::Photo> logo_image_;
  std::string logo_source_ = "none";
  std::optional<std::pair<int, int>> logo_size_;
  tk::Widget days_text_;
  tk::Widget days_link_;
  int reloads_ = 0;
  bool reload_left_ = false;
  // The text the last reload (or the program's own clearing) put in each typing and date field.
  std::map<std::string, std::string, std::less<>> loaded_;
  // The preview last drawn, kept while its source stays the same.
  struct Preview {
    std::string key;                           // the stored bytes, or the file's path, time and size
    std::optional<core::image::Rgba> picture;  // fitted to the box; none for a source that failed
    std::pair<int, int> size{};
  };
  std::optional<Preview> preview_;
  core::project::Unsubscribe unsubscribe_;
};

}  // namespace ui::views
