#pragma once
// The pictures of the timetable grid's lesson chips, hatched cells and pin lock, drawn at four
// times their size without anti-aliasing and brought down with a Lanczos filter, which smooths
// their corners and diagonals; the fitting of a chip's secondary line; and the colours and items
// of one chip. Display-free: the painter that hands these to a canvas is ui/matrix/subject_badge.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/image.hpp"

namespace ui::matrix::subject_badge {

inline constexpr int SUPERSAMPLE = 4;

// A box of canvas pixels: left, top, right and bottom edges.
struct Box {
  int x0, y0, x1, y1;
  int width() const { return x1 - x0; }
  int height() const { return y1 - y0; }
  bool operator==(const Box&) const = default;
};

// The image composited over a solid colour: every pixel opaque.
core::image::Rgba flatten(const core::image::Rgba& image, std::string_view background);

// A chip of width × height pixels with corners of `radius` pixels, transparent outside; a split
// chip has its lower-right half in `split_color` and a black seam along the rising diagonal.
core::image::Rgba render_badge(int width, int height, std::string_view color, int radius,
                               const std::optional<std::string>& split_color = std::nullopt);
// An opaque rectangle with stripes rising to the right, max(2, spacing) pixels apart.
core::image::Rgba render_hatch(int width, int height, std::string_view background, std::string_view line, int spacing);
// A lock of size × size pixels on a round plate, transparent outside the plate.
core::image::Rgba render_lock(int size, std::string_view color, std::string_view plate);

// Width of a text in pixels.
using Measure = std::function<int(std::string_view)>;

// The text that shows in at most `room` pixels: `text`, else `shorter`, else the beginning of
// `shorter` (or of `text` when `shorter` is empty) with the ellipsis behind it, else its first
// character alone; empty when not even that fits. The ellipsis is asked for only when it is needed.
// `apart`: the cut keeps what tells the text apart from the texts shown beside it (`beside`), its
// beginning first, as widgets::cut_apart cuts ("CL…" of "CL4.A" beside "PC4.A"), for a name of a
// class or a teacher's code; where no cut that fits tells it from every text of `beside`, one that
// tells it from the texts of `near` (the chips right beside it); where none does, the ellipsis
// alone, which sends the reader to the chip's tip (widgets::cut_apart_or_mark).
std::string fit(std::string_view text, std::string_view shorter, int room, const Measure& measure,
                const std::function<std::string()>& ellipsis, bool apart = false,
                const std::vector<std::string>& beside = {}, const std::vector<std::string>& near = {});

// A split half's code without the group tag the grid puts behind it ("Ing(A)" → "Ing"); a text
// without a tag as it is.
std::string_view without_group_tag(std::string_view text);

// The colours of a chip: its own (the neutral colour for none, an empty or an unreadable one),
// whether it is split (a split text, even empty, splits it; a split colour alone does not) and
// the colour of its second half (the chip colour when the split colour is missing or unreadable).
struct BadgeLook {
  std::string color;
  std::optional<std::string> second;
  bool split = false;
  bool operator==(const BadgeLook&) const = default;
};
BadgeLook badge_look(const std::optional<std::string>& color, const std::optional<std::string>& split_text,
                     const std::optional<std::string>& split_color);

// Whether a colour text holds three hexadecimal channels ("#rrggbb").
bool readable_color(std::string_view color);

}  // namespace ui::matrix::subject_badge
