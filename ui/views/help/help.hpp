#pragma once
// The help centre's tab: a topic index on the left (topics, the screen guides under their own row)
// and a workspace on the right with the search row, a hint and a scrolling page area in which one
// help page at a time is built from the blocks of ui/views/help/help_logic, or the results of the search
// from ui/views/help/help_search_logic while the search box holds a query. Texts wrap to the page width
// and re-wrap once a burst of resizes has settled. Made with tk::make<HelpView>(parent, ...).
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/look/relayout.hpp"
#include "ui/tk/tk.hpp"
#include "ui/tk/variable.hpp"
#include "ui/views/help/help_logic.hpp"
#include "ui/widgets/translatable.hpp"

namespace ui::widgets {
class FlatScrollbar;
class ScrollFrame;
}  // namespace ui::widgets

namespace ui::views {

namespace help {

// When set, every link of the help centre goes here instead of the desktop's browser.
extern std::function<void(const std::string& url)> opener;

// Opens a web or mail link: through `opener` when it is set, else with the desktop's default
// program (whose process is collected from a timer). A link that cannot be opened is logged as a
// warning, and `failed` is called: at once when the opener cannot start, from the timer when it
// ends with a failure.
void open_link(const std::string& url, std::function<void()> failed = {});
// The address a link names for the user: a mail link's address without its scheme, else the link.
std::string link_address(std::string_view url);

}  // namespace help

class HelpView : public tk::Object, public Translatable {
 public:
  // `on_settings` opens the settings dialog; the about page offers it only when given.
  explicit HelpView(const tk::Widget& parent, std::function<void()> on_settings = {});

  const tk::Widget& widget() const { return frame_; }

  // Makes `topic` current, brings the index selection in line and builds its page.
  void show(const std::string& topic);
  const std::string& topic() const { return topic_; }
  // The handler of the index's selection event.
  void on_select();
  // Builds the current topic's page anew.
  void render();
  void focus_search();
  void clear_search();
  // Sets every text in the interface language and shows the current page (or the search) again.
  void retranslate() override;
  // The wrap length of a text of `columns` columns at the page area's present width.
  int wrap(int columns) const;
  // Gives the page's texts the wrap lengths of the present width.
  void rewrap();
  // The icon, made once for this view.
  tk::Photo icon(const std::string& name, int size = 18, const std::optional<std::string>& color = std::nullopt);
  // Fits the notices box of the page shown, if any, to the page area's height in whole lines.
  void fit_notices();
  // Does what a link of a page says: shows a topic, opens a link or opens the settings.
  void follow(const help::LinkAction& action);

  const std::set<std::string>& faq_open() const { return faq_open_; }

  // ---- widgets and counters, for tests ----
  tk::Widget panel, index_title, index_hint, search_entry, clear_button, search_hint, content;
  tk::Treeview tree;
  tk::Variable search_var;
  std::shared_ptr<widgets::FlatScrollbar> tree_bar;
  std::shared_ptr<widgets::ScrollFrame> scroll;
  // The folding rows of the page shown: (card, body) by item key.
  std::map<std::string, std::pair<tk::Widget, tk::Widget>> faq_rows;
  // The links of the page shown by their names ("support", "legal.terms", "back", "website", ...).
  std::map<std::string, tk::Widget> links;
  // The cards of the results page last built, in order, each with its link.
  std::vector<std::pair<tk::Widget, tk::Widget>> results;
  // The text box of the last notices page built.
  tk::Widget notices_text;
  // The notices file shown; the one beside the program unless a test points elsewhere.
  std::filesystem::path notices_file;
  int builds = 0;
  int rewraps = 0;
  // Whether a rewrap waits for the end of a burst of resizes.
  bool rewrap_pending() const { return fit_->pending(); }

 private:
  tk::Widget build_index();
  tk::Widget build_workspace();
  void on_search();
  void reset();
  tk::Widget text(const tk::Widget& parent, const std::string& text, const std::string& role = "body",
                  const std::string& color = {}, const std::string& bg = {}, int columns = 1,
                  const std::string& cursor = {});
  void title(const help::Title& block);
  void heading(const std::string& text, const tk::Widget& parent);
  void bullets(const std::vector<std::string>& texts, const tk::Widget& parent);
  void numbered(const std::vector<std::string>& texts);
  void step_cards(const help::StepCards& block);
  void way_cards(const help::WayCards& block);
  void glossary(const help::Glossary& block);
  std::pair<tk::Widget, tk::Widget> faq_row(const help::FaqRow& row);
  tk::Widget link(const tk::Widget& parent, const help::Link& link);
  void key_table(const help::KeyTable& block);
  void about_card(const help::AboutCard& block);
  void notices_box(const help::NoticesBox& block);
  void suite_cards(const help::SuiteCards& block);
  void draw(const help::Block& block);

  // The widgets of a results page on show, whose texts the next keystroke changes in place.
  struct ResultCardWidgets {
    tk::Widget card, title, go, text;
  };
  struct ShownResults {
    tk::Widget heading, subtitle;
    std::vector<ResultCardWidgets> cards;
  };

  std::function<void()> on_settings_;
  // Set once the view is made: until then its page is laid out by its scroll frame's first <Configure>.
  bool made_ = false;
  std::optional<ShownResults> shown_results_;
  std::string topic_{help::START};
  std::set<std::string> faq_open_;
  std::vector<std::pair<tk::Widget, int>> wrapped_;
  std::map<std::string, tk::Photo> images_;
  tk::Widget frame_;
  std::unique_ptr<relayout::Relayout> fit_;
};

}  // namespace ui::views
