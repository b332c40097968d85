/*
 * Builds the help window's view: an index tree on the left, and on the right a search field over
 * one scrolled page. A topic goes from the tree or a link through show() to render(), which
 * empties the content frame and draws the blocks of the page in order; a write to the search
 * variable goes to on_search(), which shows result cards in the same frame. The labels made by
 * text() are kept in a list with their column count, so that a change of width can wrap them again
 * without a rebuild. The constructor makes the index and the workspace first, because
 * retranslate() then fills in the texts of both and draws the first page.
 */
#include "ui/views/help/help.hpp"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "core/base/logging.hpp"
#include "core/base/text.hpp"
#include "core/i18n/app_paths.hpp"
#include "core/i18n/i18n.hpp"
#include "platform/process.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/relayout_host.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/views/help/help_search_logic.hpp"
#include "ui/widgets/flat_scrollbar.hpp"
#include "ui/widgets/message.hpp"
#include "ui/widgets/scroll_frame.hpp"
#include "ui/widgets/tab_stop.hpp"

namespace ui::views {

namespace help {

// When set, it takes the place of the desktop's opener in open_link(); nothing is started or
// polled then, and the `failed` callback is not called.
std::function<void(const std::string& url)> opener;

namespace {

auto log() { return core::logging::get("ui.views.help"); }

// The desktop's opener is collected this often, for at most two minutes.
constexpr int REAP_MS = 200;
// 600 tries of 200 ms each make 120 seconds.
constexpr int REAP_TRIES = 600;

// Polls by setting a new one-shot timer for each try, so the event loop keeps running while the
// opener works. Without an interpreter, or once the tries are used up, it stops silently: an
// opener that is still running after that time is reported neither as failed nor as done.
void reap_later(std::int64_t pid, int tries, std::function<void()> failed) {
  tk::Interp* interp = tk::Interp::instance();
  if (interp == nullptr || tries <= 0) return;
  // The captures are copies or moved in, because this call has returned long before the timer
  // fires.
  interp->after(REAP_MS, [pid, tries, failed = std::move(failed)] {
    // The condition tests whether there is a status, not its value: a status of 0 also enters the
    // branch and ends the polling, just without a message.
    if (const auto status = platform::reap_child_status(pid)) {
      if (*status != 0) {
        log()->warn("The desktop opener ended with status {}", *status);
        if (failed) failed();
      }
      // Ends the polling for good or bad status alike, as the status of a child process can be
      // collected only once.
      return;
    }
    // No status yet, so another round with one try less; tries reaches 0 after the last of them
    // and the guard at the top ends the chain.
    reap_later(pid, tries - 1, failed);
  });
}

}  // namespace

// Failure is reported on two paths. If the opener cannot be started, the exception is caught and
// `failed` runs before this function returns; if it starts but ends with a status other than 0,
// `failed` runs later from the timer. A caller must therefore be ready for both, and may pass an
// empty function for neither.
void open_link(const std::string& url, std::function<void()> failed) {
  if (opener) {
    opener(url);
    return;
  }
  try {
    // The start comes first as the argument, so when it throws no timer is set and `failed` cannot
    // run a second time from there.
    reap_later(platform::open_with_default_program(url), REAP_TRIES, failed);
  } catch (const std::system_error& e) {
    log()->warn("Could not open {}: {}", url, e.what());
    if (failed) failed();
  }
}

// The address as shown to the user: "MailTo:someone" gives "someone", any other link comes back
// unchanged. The length is tested before the comparison because std::equal reads 7 characters from
// the url without knowing where it ends.
std::string link_address(std::string_view url) {
  constexpr std::string_view MAIL = "mailto:";
  const bool mail = url.size() >= MAIL.size() &&
                    std::equal(MAIL.begin(), MAIL.end(), url.begin(), [](char a, char b) {
                      // Only the url's character is lowered, as the prefix is already in lower
                      // case. The cast is needed because std::tolower is undefined for negative
                      // values, which a plain char can have in UTF-8 text.
                      return a == std::tolower(static_cast<unsigned char>(b));
                    });
  return std::string(mail ? url.substr(MAIL.size()) : url);
}

}  // namespace help

namespace {

using core::i18n::t;
using theme::px;
using theme::TOKENS;

// ttk takes what follows the dot as the parent style, so the name has to end in ".Treeview" to
// inherit the layout of the tree.
constexpr std::string_view TREE_STYLE = "Help.Treeview";

tk::Widget plain_frame(const tk::Widget& parent, const std::string& bg) {
  return tk::Widget::create(parent, "frame", {{"-bg", bg}, {"-bd", 0}, {"-highlightthickness", 0}});
}

// The row id of a guide in the tree. Inserting the row and giving it its text in retranslate()
// both go through here, so the two agree on the id.
std::string guide_topic(std::string_view name) { return std::string(help::GUIDES) + "/" + std::string(name); }

// A length of the page given in design pixels, where none stays none.
int space(int design) { return design > 0 ? px(design) : 0; }

// A bordered card filling the width of `parent`.
tk::Widget card_frame(const tk::Widget& parent) {
  // Both highlight colours are the same, so the border looks alike with and without the keyboard
  // focus. The padding belongs to the frame itself, and children are packed without a margin of
  // their own.
  tk::Widget card = tk::Widget::create(parent, "frame", {{"-bg", TOKENS.surface}, {"-bd", 0},
                                                         {"-highlightthickness", 1},
                                                         {"-highlightbackground", TOKENS.border},
                                                         {"-highlightcolor", TOKENS.border},
                                                         {"-padx", px(14)}, {"-pady", px(10)}});
  card.pack({.fill = tk::Fill::X, .pady = {px(4), px(6)}});
  return card;
}

}  // namespace

// made_ stays false until the end, which keeps render() from refreshing the scroll frame while the
// window has no size yet. The tree's and the search field's handlers capture `this`, so the view
// must stay at its address while the widgets live.
HelpView::HelpView(const tk::Widget& parent, std::function<void()> on_settings)
    : notices_file(core::app_paths::resource_path(help::NOTICES_FILE)), on_settings_(std::move(on_settings)) {
  frame_ = tk::Widget::create(parent, "frame", {{"-bg", TOKENS.bg}, {"-bd", 0}, {"-highlightthickness", 0},
                                                {"-padx", px(12)}, {"-pady", px(8)}});
  // Column 1 alone has weight: extra width goes to the workspace and the index keeps its own.
  frame_.grid_columnconfigure(1, {.weight = 1});
  frame_.grid_rowconfigure(0, {.weight = 1});
  panel = build_index();
  panel.grid({.row = 0, .column = 0, .sticky = "nsw", .padx = {0, px(10)}});
  build_workspace().grid({.row = 0, .column = 1, .sticky = "nsew"});
  // Gives the index its texts and, as the search field is still empty, draws the page of topic_.
  retranslate();
  made_ = true;
}

// ---- the index -------------------------------------------------------------------------------------

tk::Widget HelpView::build_index() {
  tk::Widget box = tk::Widget::create(frame_, "frame", {{"-bg", TOKENS.surface}, {"-bd", 0},
                                                        {"-highlightthickness", 1},
                                                        {"-highlightbackground", TOKENS.border},
                                                        {"-highlightcolor", TOKENS.border},
                                                        {"-width", px(help::SIDE_WIDTH)},
                                                        {"-padx", px(10)}, {"-pady", px(10)}});
  // Without this the box would shrink or grow to fit its children and the width given above would
  // have no effect.
  box.pack_propagate(false);
  index_title = theme::make_label(box, {.role = "h2", .color = {}, .bg = TOKENS.surface}, {{"-anchor", "w"}});
  index_title.pack({.anchor = "w"});
  // The 30 taken off the wrap length makes room for the padding of 10 on each side and the border,
  // with a little to spare.
  index_hint = theme::make_label(box, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface},
                                 {{"-anchor", "w"}, {"-justify", "left"}, {"-wraplength", px(help::SIDE_WIDTH - 30)}});
  index_hint.pack({.fill = tk::Fill::X, .pady = {px(2), px(8)}, .anchor = "w"});

  tk::Style style(box.interp());
  style.configure(TREE_STYLE, {{"-rowheight", px(24)},
                               {"-background", TOKENS.surface},
                               {"-fieldbackground", TOKENS.surface},
                               {"-foreground", TOKENS.text},
                               {"-borderwidth", 0},
                               {"-font", theme::font("body").name()}});
  // The mapped colours override the configured ones for selected rows only; both are needed, or
  // the selected text would keep the normal text colour on the primary background.
  style.map(TREE_STYLE, "-background", {{"selected", tk::Obj(TOKENS.primary)}});
  style.map(TREE_STYLE, "-foreground", {{"selected", tk::Obj(TOKENS.on_primary())}});

  // Made with an empty command because the tree does not exist yet; attach() joins the two once it
  // does.
  tree_bar = tk::make<widgets::FlatScrollbar>(box, "vertical", tk::ArgsCommand{}, TOKENS.surface);
  tree = tk::Treeview::create(box, {{"-show", "tree"}, {"-selectmode", "browse"}, {"-style", TREE_STYLE}});
  tree_bar->attach(tree);
  tree.column("#0", {{"-width", px(help::SIDE_WIDTH - 32)}});
  // Packed before the tree: the packer hands out space in that order, so in a tight box the tree
  // gives way and the bar keeps its width.
  tree_bar->widget().pack({.side = tk::Side::Right, .fill = tk::Fill::Y});
  tree.pack({.side = tk::Side::Left, .fill = tk::Fill::Both, .expand = true});

  // One row per wheel notch. On X11 the Treeview class scrolls five rows of its own on top, so the
  // event stops here.
  const tk::Treeview rows = tree;
  // A positive delta is a turn upwards, which is -1 unit for yview. The lambda holds its own copy
  // of the tree's handle.
  tree.bind_wheel([rows](const tk::Event& e) {
    rows.call("yview", {"scroll", e.delta > 0 ? -1 : 1, "units"});
    return tk::Flow::Break;
  });

  // Tk takes an item's own id only right after the position.
  for (const auto& row : help::TOPICS) {
    // The rows get no text here, only id and icon; retranslate() writes the texts, at the start
    // and after a change of language. Only the row of the guides starts open.
    tree.call("insert", {"", "end", "-id", row.id, "-image", icon(std::string(row.icon), 18, TOKENS.text).name(),
                         "-open", row.id == help::GUIDES});
  }
  // Runs after the loop over the topics because Tk refuses to insert a row under a parent that
  // does not exist yet.
  for (const auto& guide : help::GUIDE_TOPICS) {
    tree.call("insert", {help::GUIDES, "end", "-id", guide_topic(guide.id), "-image",
                         icon(std::string(guide.icon), 16, TOKENS.text_muted).name()});
  }
  // Tk sends this event for a selection made by code too, so the selection_set() in show() also
  // ends up in on_select().
  tree.bind("<<TreeviewSelect>>", [this](const tk::Event&) { on_select(); });
  widgets::ring_while_focused(box, tree, TOKENS.border);
  return box;
}

// selected_topic() weighs the selection against the topic already shown and the search text;
// without a result the page stays as it is. show() stores topic_ before it touches the selection,
// so the event that follows from its own change is judged against the new topic and not the old
// one.
void HelpView::on_select() {
  const auto next = help::selected_topic(tree.selection(), topic_, search_var.get());
  if (next) show(*next);
}

// The one way to a topic's page, used by the index, by links and by retranslate(). It empties the
// search field, as a topic's page and search results share the same content frame, then brings the
// tree's selection in line and draws.
void HelpView::show(const std::string& topic) {
  if (!search_var.get().empty()) search_var.set("");
  topic_ = topic;
  // Three outcomes: the topic's row gets selected, the selection is removed, or it is left alone.
  // Leaving it alone avoids a further select event.
  switch (help::settle_selection(tree.exists_item(topic), tree.selection(), topic)) {
    case help::SelectionStep::SELECT:
      tree.selection_set({topic});
      // see() opens the closed parents of a row as well as scrolling to it, so a guide reached by
      // a link becomes visible even when the row of the guides is folded.
      tree.see(topic);
      break;
    case help::SelectionStep::CLEAR:
      tree.selection_set({});
      break;
    case help::SelectionStep::KEEP:
      break;
  }
  render();
}

// Draws the page of topic_ from scratch. The blocks are packed in the order in which page()
// returns them, so that order is the order on the screen.
void HelpView::render() {
  reset();
  ++builds;
  help::PageContext context;
  // The page is told only whether there is a settings callback, not what it does; follow() makes
  // the call.
  context.settings = static_cast<bool>(on_settings_);
  context.notices_file = notices_file;
  for (const help::Block& block : help::page(topic_, context)) draw(block);
  // Being made, the page is laid out once the loop gives it its size: laying it out now would only
  // run every pending idle task of the window here.
  if (made_) scroll->refresh();
}

// Handles the three kinds of action: a topic to show, a url to open and, for whatever is left, the
// settings. Without a settings callback the last kind does nothing.
void HelpView::follow(const help::LinkAction& action) {
  if (const auto* show_topic = std::get_if<help::ShowTopic>(&action)) {
    show(show_topic->topic);
  } else if (const auto* url = std::get_if<help::OpenUrl>(&action)) {
    // The window the message stands over may be gone by the time the opener has ended.
    help::open_link(url->url, [parent = frame_.toplevel(), address = help::link_address(url->url)] {
      if (!parent.exists()) return;
      widgets::message::inform(parent, t("file.error_title"), t("help.about.link_failed", {{"address", address}}),
                               t("dialog.ok"));
    });
  } else if (on_settings_) {
    // A copy: the settings may change the language, which rebuilds this page.
    const auto open_settings = on_settings_;
    open_settings();
  }
}

// Icons are made once per key of name, size and colour and then reused. Widgets are given only the
// photo's name, while the photo itself is held in images_; reset() leaves that map alone, so the
// icons outlast a change of page. Without a colour the icon is drawn in the text colour.
tk::Photo HelpView::icon(const std::string& name, int size, const std::optional<std::string>& color) {
  const std::string key = help::icon_key(name, size, color);
  auto it = images_.find(key);
  if (it == images_.end()) it = images_.emplace(key, icons::icon(name, size, color.value_or(TOKENS.text))).first;
  return it->second;
}

// ---- the workspace ---------------------------------------------------------------------------------

tk::Widget HelpView::build_workspace() {
  // Search row, hint and scrolled content from top to bottom. Inside this method the local `space`
  // hides the helper function of the same name, so lengths here go through px() directly.
  tk::Widget space = plain_frame(frame_, TOKENS.bg);
  tk::Widget row = plain_frame(space, TOKENS.bg);
  row.pack({.fill = tk::Fill::X, .pady = {px(8), px(6)}});
  tk::Widget::create(row, "label", {{"-image", icon("search", 18, TOKENS.text_muted).name()},
                                    {"-bg", TOKENS.bg}, {"-bd", 0}})
      .pack({.side = tk::Side::Left, .padx = {0, px(6)}});
  search_var = tk::Variable::create(space);
  // The entry is tied to the variable by name, so each keystroke is a write to the variable.
  search_entry = theme_layer::themed(row, "ttk::entry", "", {{"-textvariable", search_var.name()}});
  search_entry.pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true});
  clear_button = theme_layer::themed(row, "ttk::button", "secondary-outline",
                                     {{"-image", icon("x-circle", 16, TOKENS.text_muted).name()}});
  clear_button.set_command([this] { clear_search(); });
  clear_button.pack({.side = tk::Side::Left, .padx = {px(6), 0}});
  theme::make_compact(clear_button, {6, 3});

  search_hint = theme::make_label(space, {.role = "small", .color = TOKENS.text_muted, .bg = {}}, {{"-anchor", "w"}});
  search_hint.pack({.pady = {0, px(6)}, .anchor = "w"});
  // Typing, clear_search() and show() all change the variable, and this handler makes on_search()
  // follow each of them; none of them has to call it.
  search_var.on_write([this] { on_search(); });

  scroll = tk::make<widgets::ScrollFrame>(space);
  scroll->widget().pack({.fill = tk::Fill::Both, .expand = true});
  // The parent of whatever a page draws. reset() destroys its children but not the frame itself,
  // so it serves for the life of the view.
  content = tk::Widget::create(scroll->body(), "frame", {{"-bg", TOKENS.bg}, {"-bd", 0}, {"-highlightthickness", 0},
                                                         {"-padx", px(4)}, {"-pady", px(4)}});
  content.pack({.fill = tk::Fill::Both, .expand = true});

  const tk::Widget area = scroll->widget();
  // The measure is the width of the scroll area, the same width that wrap() reads. The closures
  // hold copies of the area's handle.
  fit_ = std::make_unique<relayout::Relayout>(relayout::widget_host(area), "help.wrap", [this] { rewrap(); },
                                              [area] { return relayout::Size{area.width()}; });
  auto request = fit_->requester();
  // The handler only asks for a new layout and leaves the work to fit_, so a drag of the window's
  // edge does not wrap the labels inside the event itself. Bind::Add keeps the bindings the widget
  // already has.
  area.bind("<Configure>", [request](const tk::Event&) { request(); }, tk::Bind::Add);
  return space;
}

// Runs on each write to the search variable. If results_page() finds nothing to search for, the
// ordinary page of topic_ comes back. Otherwise the page head is updated or built first, then the
// cards are matched one by one with those already there.
void HelpView::on_search() {
  const auto page = help::results_page(search_var.get());
  if (!page) {
    render();
    return;
  }
  // A results page after a results page keeps its widgets and changes their texts: a keystroke
  // builds only the cards the page did not have yet and drops those it has too many.
  if (shown_results_ && !page->subtitle.empty()) {
    shown_results_->heading.configure("-text", page->title);
    shown_results_->subtitle.configure({{"-text", page->subtitle}, {"-wraplength", wrap(1)}});
    // The same two calls that end reset(): a new query starts at the top even when the widgets are
    // reused.
    scroll->new_content();
    scroll->canvas().yview_moveto(0);
  } else {
    reset();
    // Goes through title() like an ordinary page, with the search icon in front of the heading.
    title(help::Title{page->title, page->subtitle, "search"});
    const std::vector<tk::Widget> built = content.children();
    // Relies on what title() builds: child 0 is the row with the icon and then the heading, so its
    // last child is the heading, and child 1 is the subtitle. Without a subtitle child 1 is only a
    // spacer, so nothing is remembered and the next results page is built anew. A change to
    // title() has to be carried over to this test.
    if (built.size() == 2 && !page->subtitle.empty())
      shown_results_ = ShownResults{built[0].children().back(), built[1], {}};
  }
  if (!page->cards.empty()) results.clear();
  std::vector<ResultCardWidgets> kept;
  // The old cards move into `kept` for the loops below and go back at the end. After a rebuild
  // there are none, so `kept` starts empty and each card is built.
  if (shown_results_) kept.swap(shown_results_->cards);
  // The smaller count decides: with 5 cards shown and 3 hits, 3 are reused and 2 destroyed; with 3
  // shown and 5 hits, 3 are reused and 2 built.
  const std::size_t reused = std::min(kept.size(), page->cards.size());
  const bool dropped = kept.size() > reused;
  for (std::size_t i = reused; i < kept.size(); ++i) kept[i].card.destroy();
  kept.resize(reused);
  for (std::size_t i = 0; i < page->cards.size(); ++i) {
    const help::ResultCard& hit = page->cards[i];
    if (i < reused) {
      const ResultCardWidgets& shown = kept[i];
      shown.title.configure("-text", hit.title);
      shown.go.configure("-text", hit.link);
      // The command has to be replaced along with the text, or the button would still lead to the
      // topic of the earlier hit.
      shown.go.set_command([this, action = help::LinkAction{help::ShowTopic{hit.topic}}] { follow(action); });
      shown.text.configure({{"-text", hit.text}, {"-wraplength", wrap(1)}});
      results.emplace_back(shown.card, shown.go);
      continue;
    }
    // The packer adds a new card below those already there, so the cards stand in the order of the
    // hits without any being moved.
    tk::Widget card = card_frame(content);
    tk::Widget row = plain_frame(card, TOKENS.surface);
    row.pack({.fill = tk::Fill::X});
    tk::Widget heading = theme::make_label(row, {.role = "body_bold", .color = {}, .bg = TOKENS.surface},
                                           {{"-text", hit.title}, {"-anchor", "w"}});
    heading.pack({.side = tk::Side::Left, .anchor = "w"});
    // The link has no id, so link() does not enter it in `links`.
    tk::Widget go = link(row, help::Link{{}, hit.link, help::ShowTopic{hit.topic}});
    go.pack({.side = tk::Side::Right});
    tk::Widget body = text(card, hit.text, "body", TOKENS.text_muted);
    body.pack({.pady = {px(2), 0}, .anchor = "w"});
    results.emplace_back(card, go);
    kept.push_back(ResultCardWidgets{card, heading, go, body});
  }
  if (shown_results_) {
    // The labels of dropped cards no longer take wrap lengths.
    if (dropped) std::erase_if(wrapped_, [](const auto& entry) { return !entry.first.exists(); });
    // From here on the next keystroke finds these cards, reused and new ones together, in the
    // order in which they are shown.
    shown_results_->cards = std::move(kept);
  }
  scroll->refresh();
}

// The whole text is selected as well, so that typing replaces the old query.
void HelpView::focus_search() {
  search_entry.focus_set();
  search_entry.call("selection", {"range", 0, "end"});
}

// The write is enough: the variable's handler brings back the topic's page.
void HelpView::clear_search() { search_var.set(""); }

// Empties the page before another is drawn. The remembered results go first, as their handles
// point at widgets about to be destroyed, and the lists of labels, questions and links are emptied
// for the same reason. faq_open_ is kept on purpose of the redraw: a question that was open is
// open again afterwards.
void HelpView::reset() {
  shown_results_.reset();
  for (const tk::Widget& child : content.children()) child.destroy();
  wrapped_.clear();
  faq_rows.clear();
  links.clear();
  scroll->new_content();
  scroll->canvas().yview_moveto(0);
}

// Sets the texts that outlive a page and then draws the page again, since its texts are fixed when
// it is built. Once the frame is destroyed only the base class's part runs.
void HelpView::retranslate() {
  Translatable::retranslate();
  if (!frame_.exists()) return;
  index_title.configure("-text", t("help.index"));
  index_hint.configure("-text", t("help.index_hint"));
  // The leading blank sets the text off from the row's icon.
  for (const auto& row : help::TOPICS) tree.item(row.id, {{"-text", " " + t("help.nav." + std::string(row.id))}});
  for (const auto& guide : help::GUIDE_TOPICS)
    tree.item(guide_topic(guide.id), {{"-text", " " + t("help.guide." + std::string(guide.id) + ".title")}});
  search_hint.configure("-text", t("help.search.hint"));
  // A search of nothing but blanks counts as no search: show() then clears the field and draws the
  // topic. With real text the results are made again in the new language.
  if (!core::text::strip(search_var.get()).empty())
    on_search();
  else
    show(topic_);
}

// ---- wrapping --------------------------------------------------------------------------------------

int HelpView::wrap(int columns) const { return help::wrap_length(scroll->widget().width(), columns, theme::scale()); }

// Called when the width has changed. The wrap lengths come first, because they decide how high the
// page is; the notices box takes its height from that, and the scroll frame is refreshed last.
void HelpView::rewrap() {
  ++rewraps;
  // The loop runs over a copy, so a change to wrapped_ while it runs cannot invalidate it.
  const auto labels = wrapped_;
  for (const auto& [label, columns] : labels)
    if (label.exists()) label.configure("-wraplength", wrap(columns));
  fit_notices();
  scroll->refresh();
}

// Sizes the notices box to the room left in the visible area; does nothing on a page without the
// box, or after the box has been destroyed.
void HelpView::fit_notices() {
  if (!notices_text.exists()) return;
  // Tk works out requested sizes when idle, so without this the heights read below would be those
  // from before the labels were wrapped.
  content.interp().update_idletasks();
  // What the page needs apart from the box: a content height of 900 with a box of 300 gives 600.
  const int used = content.reqheight() - notices_text.parent().reqheight();
  const int line = theme::font("mono").metrics().linespace;
  const int wanted = help::notices_lines(scroll->widget().height(), used, line, theme::scale());
  // Tk counts this height in text lines, not pixels. It is set only when it differs, so a repeated
  // call causes no new layout.
  if (notices_text.cget("-height").to_int() != wanted) notices_text.configure("-height", wanted);
}

// ---- building blocks -------------------------------------------------------------------------------

tk::Widget HelpView::text(const tk::Widget& parent, const std::string& value, const std::string& role,
                          const std::string& color, const std::string& bg, int columns, const std::string& cursor) {
  // An empty background means that of the parent, so the text blends in with a card as well as
  // with the bare page.
  const std::string background = bg.empty() ? parent.cget_str("-bg") : bg;
  tk::Widget label = theme::make_label(parent, {.role = role, .color = color, .bg = background},
                                       {{"-text", value}, {"-anchor", "w"}, {"-justify", "left"}});
  if (!cursor.empty()) label.configure("-cursor", cursor);
  // `columns` is the number of cards that share the page's width, and it has to match the grid the
  // label stands in. The label is entered for later changes of width and also gets its wrap length
  // at once, as rewrap() may not run again for this page.
  wrapped_.emplace_back(label, columns);
  label.configure("-wraplength", wrap(columns));
  return label;
}

// on_search() depends on the children made here: exactly two in the content frame, and the heading
// as the last one in the row.
void HelpView::title(const help::Title& block) {
  tk::Widget row = plain_frame(content, TOKENS.bg);
  row.pack({.fill = tk::Fill::X, .anchor = "w"});
  if (!block.icon.empty()) {
    tk::Widget::create(row, "label", {{"-image", icon(block.icon, 24, TOKENS.primary).name()},
                                      {"-bg", TOKENS.bg}, {"-bd", 0}})
        .pack({.side = tk::Side::Left, .padx = {0, px(10)}});
  }
  theme::make_label(row, {.role = "h1"}, {{"-text", block.text}, {"-anchor", "w"}}).pack({.side = tk::Side::Left});
  if (!block.subtitle.empty()) {
    text(content, block.subtitle, "body", TOKENS.text_muted).pack({.pady = {px(4), px(10)}, .anchor = "w"});
  } else {
    // Stands in for the missing subtitle: its height of 10 is the gap that a subtitle leaves below
    // itself.
    tk::Widget::create(content, "frame", {{"-bg", TOKENS.bg}, {"-height", px(10)}, {"-bd", 0}, {"-highlightthickness", 0}})
        .pack();
  }
}

// Takes the parent's background, so it fits on a card too. The label is not entered in wrapped_,
// so rewrap() leaves it alone.
void HelpView::heading(const std::string& value, const tk::Widget& parent) {
  theme::make_label(parent, {.role = "h2", .color = {}, .bg = parent.cget_str("-bg")}, {{"-text", value}, {"-anchor", "w"}})
      .pack({.pady = {px(12), px(4)}, .anchor = "w"});
}

void HelpView::bullets(const std::vector<std::string>& texts, const tk::Widget& parent) {
  const std::string bg = parent.cget_str("-bg");
  const std::string glyph = t("help.bullet");
  for (const std::string& value : texts) {
    tk::Widget row = plain_frame(parent, bg);
    row.pack({.fill = tk::Fill::X, .pady = px(1), .anchor = "w"});
    // The width of 2 counts characters, not pixels; it gives each bullet the same room, so the
    // texts start on one line. The anchors at the top keep the bullet beside the first line of a
    // wrapped text.
    theme::make_label(row, {.role = "body", .color = TOKENS.primary, .bg = bg}, {{"-text", glyph}, {"-width", 2}, {"-anchor", "n"}})
        .pack({.side = tk::Side::Left, .anchor = "n"});
    text(row, value).pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true, .anchor = "w"});
  }
}

void HelpView::numbered(const std::vector<std::string>& texts) {
  int n = 0;
  for (const std::string& value : texts) {
    tk::Widget row = plain_frame(content, TOKENS.bg);
    row.pack({.fill = tk::Fill::X, .pady = px(2), .anchor = "w"});
    // The counter is raised before use, so the list starts at 1. Two characters of width hold
    // numbers up to 99 without shifting the text.
    theme::make_label(row, {.role = "body_bold", .color = TOKENS.primary, .bg = TOKENS.bg},
                      {{"-text", std::to_string(++n)}, {"-width", 2}, {"-anchor", "n"}})
        .pack({.side = tk::Side::Left, .anchor = "n"});
    text(row, value).pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true});
  }
}

// Lays the cards out three to a row: the card at index 4 goes to row 4 / 3 = 1 and column 4 % 3 =
// 1. The 3 passed to text() for title and body has to stay equal to the number of columns, or the
// labels wrap at the wrong width.
void HelpView::step_cards(const help::StepCards& block) {
  tk::Widget grid = plain_frame(content, TOKENS.bg);
  grid.pack({.fill = tk::Fill::X});
  // The shared uniform group keeps the three columns equally wide whatever their contents ask for.
  for (int c = 0; c < 3; ++c) grid.grid_columnconfigure(c, {.weight = 1, .minsize = 0, .uniform = "step"});
  int i = 0;
  for (const help::StepCard& step : block.cards) {
    // The card names its accent as a colour role; the actual colour is looked up here and used for
    // both border and number.
    const std::string accent = TOKENS.get(step.accent);
    tk::Widget card = tk::Widget::create(grid, "frame", {{"-bg", TOKENS.surface}, {"-bd", 0},
                                                         {"-highlightthickness", 2},
                                                         {"-highlightbackground", accent},
                                                         {"-highlightcolor", accent},
                                                         {"-padx", px(12)}, {"-pady", px(10)}});
    const int column = i % 3;
    card.grid({.row = i / 3, .column = column, .sticky = "nsew",
               .padx = column == 0 ? tk::Pad(0) : tk::Pad(px(8), 0), .pady = {0, px(8)}});
    tk::Widget head = plain_frame(card, TOKENS.surface);
    head.pack({.fill = tk::Fill::X, .anchor = "w"});
    theme::make_label(head, {.role = "h2", .color = accent, .bg = TOKENS.surface}, {{"-text", std::to_string(step.number)}})
        .pack({.side = tk::Side::Left, .padx = {0, px(8)}});
    text(head, step.title, "body_bold", {}, {}, 3).pack({.side = tk::Side::Left, .fill = tk::Fill::X});
    text(card, step.text, "body", TOKENS.text_muted, {}, 3).pack({.pady = {px(4), 0}, .anchor = "w"});
    ++i;
  }
}

// Same scheme with two columns: index 3 goes to row 1, column 1, and the texts wrap for 2 columns.
void HelpView::way_cards(const help::WayCards& block) {
  tk::Widget grid = plain_frame(content, TOKENS.bg);
  grid.pack({.fill = tk::Fill::X});
  for (int c = 0; c < 2; ++c) grid.grid_columnconfigure(c, {.weight = 1, .minsize = 0, .uniform = "way"});
  int i = 0;
  for (const help::WayCard& way : block.cards) {
    tk::Widget card = tk::Widget::create(grid, "frame", {{"-bg", TOKENS.surface}, {"-bd", 0},
                                                         {"-highlightthickness", 1},
                                                         {"-highlightbackground", TOKENS.border},
                                                         {"-highlightcolor", TOKENS.border},
                                                         {"-padx", px(12)}, {"-pady", px(8)}});
    const int column = i % 2;
    // Only cards after the first column get a gap on their left, so the grid lines up with the
    // page's left edge.
    card.grid({.row = i / 2, .column = column, .sticky = "nsew",
               .padx = column == 0 ? tk::Pad(0) : tk::Pad(px(8), 0), .pady = {0, px(8)}});
    text(card, way.title, "body_bold", {}, {}, 2).pack({.anchor = "w"});
    text(card, way.text, "body", TOKENS.text_muted, {}, 2).pack({.pady = {px(2), 0}, .anchor = "w"});
    ++i;
  }
}

// One grid for the whole list, so the terms form a column as wide as the longest of them and the
// definitions start at the same place; the second column takes the rest of the width.
void HelpView::glossary(const help::Glossary& block) {
  tk::Widget table = plain_frame(content, TOKENS.bg);
  table.pack({.fill = tk::Fill::X, .anchor = "w"});
  table.grid_columnconfigure(1, {.weight = 1});
  int r = 0;
  for (const help::GlossaryRow& row : block.rows) {
    theme::make_label(table, {.role = "body_bold", .color = TOKENS.teal, .bg = {}}, {{"-text", row.term}, {"-anchor", "w"}})
        .grid({.row = r, .column = 0, .sticky = "nw", .padx = {px(4), px(24)}, .pady = px(3)});
    text(table, row.definition).grid({.row = r, .column = 1, .sticky = "nw", .pady = px(3)});
    ++r;
  }
}

// The answer is built along with the question and then only packed or unpacked, so a click does
// not rebuild the page. Which questions are open is kept in faq_open_ by key, not in the widgets.
std::pair<tk::Widget, tk::Widget> HelpView::faq_row(const help::FaqRow& row) {
  tk::Widget card = tk::Widget::create(content, "frame", {{"-bg", TOKENS.surface}, {"-bd", 0},
                                                          {"-highlightthickness", 1},
                                                          {"-highlightbackground", TOKENS.border},
                                                          {"-highlightcolor", TOKENS.border},
                                                          {"-padx", px(10)}, {"-pady", px(6)}});
  card.pack({.fill = tk::Fill::X, .pady = px(2)});
  tk::Widget head = tk::Widget::create(card, "frame", {{"-bg", TOKENS.surface}, {"-bd", 0}, {"-highlightthickness", 0},
                                                       {"-cursor", "hand2"}});
  head.pack({.fill = tk::Fill::X});
  tk::Widget chevron = tk::Widget::create(head, "label", {{"-bg", TOKENS.surface}, {"-bd", 0}, {"-cursor", "hand2"}});
  chevron.pack({.side = tk::Side::Left, .padx = {0, px(8)}, .pady = px(2), .anchor = "n"});
  tk::Widget question = text(head, row.question, "body_bold", {}, {}, 1, "hand2");
  question.pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true});
  tk::Widget body = plain_frame(card, TOKENS.surface);
  text(body, row.answer, "body", TOKENS.text_muted).pack({.padx = {px(26), 0}, .pady = {px(4), px(2)}, .anchor = "w"});

  const std::string key = row.key;
  // Brings chevron and answer in line with faq_open_. It holds copies of the widget handles, since
  // it runs again from clicks long after this method has returned.
  auto show_state = [this, key, chevron, body, head] {
    const bool open = faq_open_.count(key) > 0;
    chevron.configure("-image", icon(open ? "chevron-down" : "chevron-right", 16, TOKENS.text_muted).name());
    if (open)
      body.pack({.fill = tk::Fill::X, .after = &head});
    else
      body.pack_forget();
    // Showing or hiding the answer changes the height of the page.
    scroll->refresh();
  };
  auto toggle = [this, key, show_state](const tk::Event&) {
    // erase() returns how many keys it removed: 1 means the question was open and is now closed, 0
    // means it was closed and the key is put in.
    if (!faq_open_.erase(key)) faq_open_.insert(key);
    scroll->new_content();
    show_state();
  };
  // Tk sends a click to the widget under the pointer and not to the frame around it, so the
  // chevron and the question need the binding as well as the head.
  for (const tk::Widget& w : {head, chevron, question}) w.bind("<Button-1>", toggle);
  // Sets the chevron's first image, and packs the answer if the question was open before the page
  // was redrawn.
  show_state();
  faq_rows[key] = {card, body};
  return {card, body};
}

// The action is copied into the command, because the block it comes from is gone once the page is
// drawn. A link with an id can be found in `links` until the next reset(); one with an empty id is
// not entered.
tk::Widget HelpView::link(const tk::Widget& parent, const help::Link& link) {
  tk::Widget button = theme_layer::themed(parent, "ttk::button", "primary-link", {{"-text", link.text}, {"-cursor", "hand2"}});
  button.set_command([this, action = link.action] { follow(action); });
  theme::make_compact(button, {0, 0});
  if (!link.id.empty()) links[link.id] = button;
  return button;
}

// The key names share one column, as wide as the longest of them, so the descriptions line up.
void HelpView::key_table(const help::KeyTable& block) {
  tk::Widget grid = plain_frame(content, TOKENS.bg);
  grid.pack({.fill = tk::Fill::X, .anchor = "w"});
  int r = 0;
  for (const help::KeyRow& row : block.rows) {
    theme::make_label(grid, {.role = "body_bold", .color = TOKENS.teal, .bg = {}}, {{"-text", row.keys}, {"-anchor", "w"}})
        .grid({.row = r, .column = 0, .sticky = "nw", .padx = {px(4), px(24)}, .pady = px(2)});
    text(grid, row.what).grid({.row = r, .column = 1, .sticky = "nw", .pady = px(2)});
    ++r;
  }
}

void HelpView::about_card(const help::AboutCard& block) {
  tk::Widget card = card_frame(content);
  theme::make_label(card, {.role = "h2", .color = {}, .bg = TOKENS.surface}, {{"-text", block.version}, {"-anchor", "w"}})
      .pack({.anchor = "w"});
  text(card, block.what, "body", TOKENS.text_muted).pack({.pady = {px(4), 0}, .anchor = "w"});
  tk::Widget suite = plain_frame(card, TOKENS.surface);
  suite.pack({.anchor = "w"});
  theme::make_label(suite, {.role = "body", .color = TOKENS.text_muted, .bg = TOKENS.surface}, {{"-text", block.suite_label}})
      .pack({.side = tk::Side::Left});
  link(suite, block.suite).pack({.side = tk::Side::Left, .padx = {px(8), 0}});
  tk::Widget language = plain_frame(card, TOKENS.surface);
  language.pack({.pady = {px(6), 0}, .anchor = "w"});
  theme::make_label(language, {.role = "body", .color = {}, .bg = TOKENS.surface}, {{"-text", block.language}})
      .pack({.side = tk::Side::Left});
  // The settings link is optional; without it the line shows the language alone.
  if (block.settings) link(language, *block.settings).pack({.side = tk::Side::Left, .padx = {px(8), 0}});
  text(card, block.copyright, "body", TOKENS.text_muted).pack({.pady = {px(6), 0}, .anchor = "w"});
}

// The box has a scrollbar of its own, so a long text does not stretch the page; its height of 12
// lines is only a start value until fit_notices() sets the real one.
void HelpView::notices_box(const help::NoticesBox& block) {
  tk::Widget box = tk::Widget::create(content, "frame", {{"-bg", TOKENS.surface}, {"-bd", 0},
                                                         {"-highlightthickness", 1},
                                                         {"-highlightbackground", TOKENS.border},
                                                         {"-highlightcolor", TOKENS.border}});
  box.pack({.fill = tk::Fill::X, .anchor = "w"});
  auto bar = tk::make<widgets::FlatScrollbar>(box, "vertical", tk::ArgsCommand{}, TOKENS.surface);
  bar->widget().pack({.side = tk::Side::Right, .fill = tk::Fill::Y});
  tk::Widget box_text = tk::Widget::create(box, "text", {{"-wrap", "word"},
                                                         {"-font", theme::font("mono").name()},
                                                         {"-bg", TOKENS.surface},
                                                         {"-fg", TOKENS.text},
                                                         {"-insertbackground", TOKENS.text},
                                                         {"-relief", "flat"},
                                                         {"-bd", 0},
                                                         {"-highlightthickness", 0},
                                                         {"-padx", px(10)},
                                                         {"-pady", px(8)},
                                                         {"-height", 12}});
  bar->attach(box_text);
  box_text.pack({.side = tk::Side::Left, .fill = tk::Fill::Both, .expand = true});
  box_text.call("insert", {"1.0", block.text});
  // Has to come after the insert, because Tk ignores an insert into a disabled text widget.
  box_text.configure("-state", "disabled");
  // Stored before the call below, which works on this member and takes the widget's parent for the
  // box.
  notices_text = box_text;
  fit_notices();
}

// Two cards to a row, like way_cards(), each with an icon, a button at the right edge and two
// texts wrapped for 2 columns.
void HelpView::suite_cards(const help::SuiteCards& block) {
  tk::Widget grid = plain_frame(content, TOKENS.bg);
  grid.pack({.fill = tk::Fill::X});
  for (int c = 0; c < 2; ++c) grid.grid_columnconfigure(c, {.weight = 1, .minsize = 0, .uniform = "program"});
  int i = 0;
  for (const help::SuiteCard& program : block.cards) {
    tk::Widget card = tk::Widget::create(grid, "frame", {{"-bg", TOKENS.surface}, {"-bd", 0},
                                                         {"-highlightthickness", 1},
                                                         {"-highlightbackground", TOKENS.border},
                                                         {"-highlightcolor", TOKENS.border},
                                                         {"-padx", px(14)}, {"-pady", px(8)}});
    const int column = i % 2;
    card.grid({.row = i / 2, .column = column, .sticky = "nsew",
               .padx = column == 0 ? tk::Pad(0) : tk::Pad(px(8), 0), .pady = {0, px(8)}});
    tk::Widget top = plain_frame(card, TOKENS.surface);
    top.pack({.fill = tk::Fill::X, .anchor = "w"});
    tk::Widget::create(top, "label", {{"-image", icon(program.icon, 24, TOKENS.primary).name()},
                                      {"-bg", TOKENS.surface}, {"-bd", 0}})
        .pack({.side = tk::Side::Left, .padx = {0, px(10)}});
    theme::make_label(top, {.role = "h2", .color = {}, .bg = TOKENS.surface}, {{"-text", program.name}, {"-anchor", "w"}})
        .pack({.side = tk::Side::Left});
    tk::Widget more = theme_layer::themed(top, "ttk::button", "primary-outline",
                                          {{"-text", program.see_more.text}, {"-cursor", "hand2"}});
    more.set_command([this, action = program.see_more.action] { follow(action); });
    theme::make_compact(more, {10, 2});
    more.pack({.side = tk::Side::Right});
    // Entered by hand, because this button has an outline style and is not made by link().
    links[program.see_more.id] = more;
    text(card, program.text, "body", {}, {}, 2).pack({.pady = {px(4), 0}, .anchor = "w"});
    text(card, program.audience, "body", TOKENS.text_muted, {}, 2).pack({.pady = {px(2), 0}, .anchor = "w"});
    ++i;
  }
}

// Picks the drawing code by the block's type at compile time. The tests have to be `if constexpr`:
// a plain `if` would compile every branch for each type and fail on fields that type lacks. A type
// added to Block without a branch here still compiles but draws nothing.
void HelpView::draw(const help::Block& block) {
  std::visit(
      [this](const auto& b) {
        using B = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<B, help::Title>) title(b);
        if constexpr (std::is_same_v<B, help::Heading>) heading(b.text, content);
        if constexpr (std::is_same_v<B, help::Bullets>) bullets(b.texts, content);
        if constexpr (std::is_same_v<B, help::Numbered>) numbered(b.texts);
        if constexpr (std::is_same_v<B, help::StepCards>) step_cards(b);
        if constexpr (std::is_same_v<B, help::WayCards>) way_cards(b);
        if constexpr (std::is_same_v<B, help::Glossary>) glossary(b);
        if constexpr (std::is_same_v<B, help::FaqRow>) faq_row(b);
        if constexpr (std::is_same_v<B, help::KeyTable>) key_table(b);
        if constexpr (std::is_same_v<B, help::Paragraph>) {
          // The colour is a role name looked up in the theme; an empty one is passed on as it is
          // and not looked up.
          text(content, b.text, "body", b.color.empty() ? std::string() : TOKENS.get(b.color))
              .pack({.pady = {space(b.above), space(b.below)}, .anchor = "w"});
        }
        if constexpr (std::is_same_v<B, help::LinkLine>)
          link(content, b.link).pack({.pady = {space(b.above), space(b.below)}, .anchor = "w"});
        if constexpr (std::is_same_v<B, help::LabelledLink>) {
          tk::Widget row = plain_frame(content, TOKENS.bg);
          row.pack({.fill = tk::Fill::X, .pady = {space(b.above), 0}, .anchor = "w"});
          theme::make_label(row, {}, {{"-text", b.label}}).pack({.side = tk::Side::Left});
          link(row, b.link).pack({.side = tk::Side::Left, .padx = {px(6), 0}});
        }
        if constexpr (std::is_same_v<B, help::AboutCard>) about_card(b);
        if constexpr (std::is_same_v<B, help::LegalLinks>) {
          tk::Widget row = plain_frame(content, TOKENS.bg);
          row.pack({.anchor = "w"});
          int column = 0;
          // The links stand side by side in one row, with `column` counting up from 0.
          for (const help::Link& l : b.links)
            link(row, l).grid({.row = 0, .column = column++, .sticky = "w", .padx = {0, px(24)}});
        }
        if constexpr (std::is_same_v<B, help::NoticesBox>) notices_box(b);
        if constexpr (std::is_same_v<B, help::SuiteIntro>) {
          tk::Widget row = plain_frame(content, TOKENS.bg);
          row.pack({.pady = {0, px(8)}, .anchor = "w"});
          theme::make_label(row, {.role = "body", .color = TOKENS.text_muted, .bg = {}}, {{"-text", b.text}})
              .pack({.side = tk::Side::Left});
          link(row, b.website).pack({.side = tk::Side::Left, .padx = px(6)});
        }
        if constexpr (std::is_same_v<B, help::SuiteCards>) suite_cards(b);
      },
      block);
}

}  // namespace ui::views
