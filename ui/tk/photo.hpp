#pragma once
// Tk images made from and read back as RGBA pixels. The image is deleted from Tk when the last
// handle goes (widgets still showing it keep a blank picture), or with the interpreter. Where the
// display can, the image is of the binding's own type, which the display blends without reading
// back what lies under it (see pixel_image.hpp); else a Tk photo. A TkPhoto is always one.
#include <memory>
#include <string>

#include "core/base/image.hpp"
#include "ui/tk/interp.hpp"

namespace ui::tk {

class Photo {
 public:
  Photo() = default;
  // A blank (fully transparent) photo of the given size.
  static Photo create(Interp& interp, int width, int height);
  // A photo showing `image`, alpha included.
  static Photo from_rgba(Interp& interp, const core::image::Rgba& image);

  // Replaces the picture (and the size) with `image`.
  void put(const core::image::Rgba& image) const;
  // The picture's pixels.
  core::image::Rgba read() const;
  int width() const;
  int height() const;
  // The Tk image name, for -image options.
  const std::string& name() const;
  bool is_null() const { return !state_; }
  bool operator==(const Photo& other) const { return state_ == other.state_; }

 private:
  friend class TkPhoto;
  static Photo make(Interp& interp, const core::image::Rgba& image, bool tk_photo);
  const core::image::Rgba& pixels() const;
  struct State;
  std::shared_ptr<State> state_;
};

// A Tk photo image, never of the binding's own type: for what takes only photos (the window
// manager's icons, `wm iconphoto`).
class TkPhoto {
 public:
  TkPhoto() = default;
  // A photo showing `image`, alpha included.
  static TkPhoto from_rgba(Interp& interp, const core::image::Rgba& image);

  // The Tk image name.
  const std::string& name() const { return photo_.name(); }
  core::image::Rgba read() const { return photo_.read(); }
  int width() const { return photo_.width(); }
  int height() const { return photo_.height(); }
  bool is_null() const { return photo_.is_null(); }

 private:
  Photo photo_;
};

// A picture of a given size that draws nothing: a bitmap image whose mask hides every pixel. It
// keeps the room a blank photo would, where it is drawn often: Tk flushes the display after every
// photo it draws, and draws this with two requests and no flush.
class EmptyImage {
 public:
  EmptyImage() = default;
  static EmptyImage create(Interp& interp, int width, int height);
  // The Tk image name, for -image options.
  const std::string& name() const;
  bool is_null() const { return !state_; }

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace ui::tk
