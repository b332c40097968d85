/*
 * Makes, fills and reads named Tk images behind shared handles. Photo::make first tries the
 * binding's own pixel image and falls back to a Tk photo; the pixels flag in the State records
 * which it got, and put, read, width and height branch on it. Copies of a handle share one State,
 * whose destructor deletes the Tk image. The interp pointer is set after the image exists, so a
 * failed creation leaves nothing to delete. Reading or changing through a null handle throws
 * Error.
 */
#include "ui/tk/photo.hpp"

#include <tcl.h>
#include <tk.h>

#include <algorithm>
#include <cstring>

#include "ui/tk/pixel_image.hpp"

namespace ui::tk {

namespace {

// An image's name, the image deleted with the last holder.
struct ImageName {
  Interp* interp = nullptr;
  std::string name;
  ImageName() = default;
  ImageName(const ImageName&) = delete;
  ImageName& operator=(const ImageName&) = delete;
  ~ImageName() {
    // The interpreter may be gone already (photos held in caches that outlive it).
    if (interp && Interp::instance() == interp) {
      // An exception must not leave a destructor, so a refused delete is dropped.
      try {
        interp->call({"image", "delete", name});
      } catch (...) {
      }
    }
  }
};

}  // namespace

struct Photo::State : ImageName {
  bool pixels = false;  // an image of the pixel type (else a Tk photo)
};
struct EmptyImage::State : ImageName {};

namespace {

Tk_PhotoHandle handle_of(Interp& interp, const std::string& name) {
  interp.check_thread();
  // Looked up by name on each call, as a script can delete the image while a handle still names
  // it.
  Tk_PhotoHandle handle = Tk_FindPhoto(interp.raw(), name.c_str());
  if (!handle) throw Error("image \"" + name + "\" does not exist");
  return handle;
}

// Photos and empty images draw their numbers from this one sequence.
std::uint64_t next_photo_id = 1;

void check_buffer(const core::image::Rgba& image) {
  // Four bytes a pixel: 3 by 2 needs 24. The signs are tested first, since a negative side turns
  // huge when cast to size_t.
  if (image.width < 0 || image.height < 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
    throw Error("image buffer does not match its size");
}

}  // namespace

Photo Photo::make(Interp& interp, const core::image::Rgba& image, bool tk_photo) {
  check_buffer(image);
  interp.check_thread();
  auto state = std::make_shared<State>();
  state->name = "pelantro_photo_" + std::to_string(next_photo_id++);
  state->pixels = !tk_photo && detail::make_pixel_image(interp.raw(), state->name, image);
  if (!state->pixels)
    interp.call({"image", "create", "photo", state->name, "-width", image.width, "-height", image.height});
  state->interp = &interp;
  Photo p;
  p.state_ = std::move(state);
  // make_pixel_image has stored the pixels already, while a new Tk photo is still blank. Should
  // put throw, p goes out of scope and its State deletes the image.
  if (!p.state_->pixels) p.put(image);
  return p;
}

Photo Photo::create(Interp& interp, int width, int height) {
  return make(interp, core::image::Rgba(std::max(0, width), std::max(0, height)), false);
}

Photo Photo::from_rgba(Interp& interp, const core::image::Rgba& image) { return make(interp, image, false); }

TkPhoto TkPhoto::from_rgba(Interp& interp, const core::image::Rgba& image) {
  TkPhoto photo;
  photo.photo_ = Photo::make(interp, image, true);
  return photo;
}

// Const because it changes the Tk image and not the handle: other copies of the handle show the
// new picture too.
void Photo::put(const core::image::Rgba& image) const {
  if (!state_) throw Error("null photo handle");
  check_buffer(image);
  Interp& interp = *state_->interp;
  if (state_->pixels) {
    interp.check_thread();
    if (!detail::set_pixel_image(interp.raw(), state_->name, image))
      throw Error("image \"" + state_->name + "\" does not exist");
    return;
  }
  if (detail::put_photo_pixels(interp.raw(), handle_of(interp, state_->name), image) != TCL_OK) {
    // Copied out before the reset clears the result it lives in.
    std::string message = Obj::ref(Tcl_GetObjResult(interp.raw())).str();
    Tcl_ResetResult(interp.raw());
    throw Error(message);
  }
}

// The reference points into the live image: a later put changes what it shows, and deleting the
// image ends it. Callers test state_ and its pixels flag first.
const core::image::Rgba& Photo::pixels() const {
  state_->interp->check_thread();
  const core::image::Rgba* pixels = detail::pixel_image(state_->interp->raw(), state_->name);
  if (pixels == nullptr) throw Error("image \"" + state_->name + "\" does not exist");
  return *pixels;
}

core::image::Rgba Photo::read() const {
  if (!state_) throw Error("null photo handle");
  if (state_->pixels) return pixels();
  Tk_PhotoHandle handle = handle_of(*state_->interp, state_->name);
  Tk_PhotoImageBlock block;
  Tk_PhotoGetImage(handle, &block);
  core::image::Rgba out(block.width, block.height);
  // Tk chooses the block's layout, so rows are stepped by pitch and channels found through offset.
  // With a pixelSize of 3 and an alpha offset of 3 there is no alpha byte, and the pixel counts as
  // opaque (255).
  for (int y = 0; y < block.height; ++y) {
    const unsigned char* row = block.pixelPtr + static_cast<std::ptrdiff_t>(y) * block.pitch;
    for (int x = 0; x < block.width; ++x) {
      const unsigned char* px = row + static_cast<std::ptrdiff_t>(x) * block.pixelSize;
      core::image::Pixel p{px[block.offset[0]], px[block.offset[1]], px[block.offset[2]],
                           block.offset[3] < block.pixelSize ? px[block.offset[3]] : std::uint8_t{255}};
      out.set(x, y, p);
    }
  }
  return out;
}

int Photo::width() const {
  if (!state_) throw Error("null photo handle");
  if (state_->pixels) return pixels().width;
  int w = 0, h = 0;
  Tk_PhotoGetSize(handle_of(*state_->interp, state_->name), &w, &h);
  return w;
}

int Photo::height() const {
  if (!state_) throw Error("null photo handle");
  if (state_->pixels) return pixels().height;
  int w = 0, h = 0;
  Tk_PhotoGetSize(handle_of(*state_->interp, state_->name), &w, &h);
  return h;
}

const std::string& Photo::name() const {
  if (!state_) throw Error("null photo handle");
  return state_->name;
}

EmptyImage EmptyImage::create(Interp& interp, int width, int height) {
  if (width <= 0 || height <= 0) throw Error("an empty image needs a size");
  // X bitmap data: rows of whole bytes, every bit clear; the same for the mask, so that no pixel
  // is drawn. Tk reads the numbers as words apart.
  std::string bits;
  // Rows round up to whole bytes: width 10 takes 2, so 10 by 3 gives 6 bytes.
  const int bytes = (width + 7) / 8 * height;
  for (int i = 0; i < bytes; ++i) bits += i == 0 ? " 0x00" : ", 0x00";
  const std::string data = "#define e_width " + std::to_string(width) + "\n#define e_height " + std::to_string(height) +
                           "\nstatic unsigned char e_bits[] = {" + bits + " };\n";
  auto state = std::make_shared<State>();
  state->name = "pelantro_empty_" + std::to_string(next_photo_id++);
  interp.call({"image", "create", "bitmap", state->name, "-data", data, "-maskdata", data});
  state->interp = &interp;
  EmptyImage image;
  image.state_ = std::move(state);
  return image;
}

const std::string& EmptyImage::name() const {
  if (!state_) throw Error("null image handle");
  return state_->name;
}

}  // namespace ui::tk
