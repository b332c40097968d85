#pragma once
// The painter of the timetable grid's lesson chips and hatched cells on one canvas: each picture is
// made once per kind, size and colours (ui/matrix/subject_badge_logic), handed to Tk as a photo and
// kept while the painter lives; chip texts are canvas text items on top, in Tk's fonts. Chip and
// hatch photos are opaque (partial alpha makes Tk's repaints several times slower); only the pin
// lock keeps its transparency. Tags are the caller's: no text of the data becomes a tag.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "ui/matrix/subject_badge_logic.hpp"
#include "ui/tk/font.hpp"
#include "ui/tk/photo.hpp"
#include "ui/tk/widgets.hpp"

namespace ui::matrix::subject_badge {

class BadgePainter {
 public:
  BadgePainter(tk::Canvas canvas, int radius);

  // What one chip shows.
  struct Badge {
    std::string text;
    std::string secondary;
    std::optional<std::string> color;
    std::string secondary_short{};
    std::optional<std::string> split_text{};
    std::optional<std::string> split_color{};
    bool pinned = false;
    std::vector<tk::Tag> shape_tags{};
    std::vector<tk::Tag> text_tags{};
    std::vector<tk::Tag> overlay_tags{};
    // The second lines of the chips shown beside this one, which its own, cut, reads apart from.
    std::vector<std::string> beside{};
    // Of those, the second lines of the chips drawn right beside it (its entity's day), which its
    // own reads apart from where no cut tells it from all of `beside`.
    std::vector<std::string> near{};
  };

  // The chip's image, its two texts and, when pinned, the lock reaching past its top-right corner,
  // or past its bottom-right one when only there the first line (the subject) shows whole and the
  // second shows whole beside it.
  void draw_badge(const Box& box, const Badge& badge);
  // Makes ahead what drawing the chip in the box needs (its picture, the lock's, its cut texts);
  // whether a picture had to be made.
  bool prepare(const Box& box, const Badge& badge);
  // One image item for a hatched cell.
  void draw_hatch(const Box& box, const std::vector<tk::Tag>& tags);
  // The text for `room` pixels, measured in the chip font of `role` ("badge" or "badge_small").
  // `keep_end`: cut as a class's name is (subject_badge::fit).
  static std::string fit(const std::string& text, const std::string& shorter, int room,
                         std::string_view role = "badge_small", bool keep_end = false,
                         const std::vector<std::string>& beside = {}, const std::vector<std::string>& near = {});

  // A new drawing of the whole canvas starts: forgets the text colours worked out for the last one.
  void begin_draw() { text_colors_.clear(); }
  // Draws on another canvas of the same interpreter from now on; the pictures and cut texts made
  // so far serve it too.
  void set_canvas(const tk::Canvas& canvas);

  std::size_t cached_images() const { return images_.size(); }
  // Forgets the photos that no item shows any more (sizes of an earlier window width); returns how
  // many went.
  std::size_t drop_unused();

 private:
  // (kind, width, height, colour, second colour)
  using Key = std::tuple<std::string, int, int, std::string, std::optional<std::string>>;
  template <class F>
  const tk::Photo& image(const Key& key, F factory);

  // The chip's two texts as cut for its box: the main text and the second line (or the split half),
  // whether a pinned chip's lock goes beside the second line rather than the first, and whether a
  // split chip's half shows in the small font and whether its halves keep to the chip's top and
  // bottom edges rather than its inset.
  struct Texts {
    const std::string* main;
    const std::string* second;
    bool lock_below = false;
    bool main_small = false, second_small = false;
    bool to_edges = false;
  };
  Texts texts(const Box& box, const Badge& badge, const BadgeLook& look);
  // The chip's and the lock's pictures; `made` is set when the picture was made now.
  const tk::Photo& chip_image(const Box& box, const BadgeLook& look, bool* made = nullptr);
  const tk::Photo& lock_image(bool* made = nullptr);
  // Text colour readable on a chip colour, worked out once per drawing.
  const std::string& text_color(const std::string& background);
  // Names of the chip fonts, kept loaded while the painter lives.
  void load_fonts();
  // `fit`, remembered for the painter's life.
  const std::string& fitted(const std::string& text, const std::string& shorter, int room, std::string_view role,
                            bool keep_end = false, const std::vector<std::string>& beside = {},
                            const std::vector<std::string>& near = {});
  // A line's height and a text's width in the chip font of `role`, remembered for the painter's life.
  int line_height(std::string_view role);
  int width(const std::string& text, std::string_view role);
  // The second line: a class's name or code, or a teacher's code, cut so that it reads apart from
  // those of the chips beside it.
  const std::string& second_line(const Badge& badge, int room) {
    return fitted(badge.secondary, badge.secondary_short, room, "badge_small", true, badge.beside, badge.near);
  }

  tk::Canvas canvas_;
  tk::ItemBatch batch_;
  // The batches of the canvases drawn on before, by path.
  std::map<std::string, tk::ItemBatch> other_batches_;
  int radius_;
  std::string main_font_, small_font_;
  std::vector<tk::Font::Loaded> loaded_fonts_;
  std::map<std::string, std::string> text_colors_;
  std::map<Key, tk::Photo> images_;
  // Fitted texts by (font role, cut and the texts beside, text, short form, room): a grid repeats a
  // few dozen of them.
  std::map<std::tuple<std::string, std::string, std::string, int>, std::string> fitted_;
  std::map<std::string, int, std::less<>> line_heights_;
  std::map<std::pair<std::string, std::string>, int> widths_;
};

}  // namespace ui::matrix::subject_badge
