/*
 * Adds a Tk image type whose pixels live in a Model and are blended onto windows through XRender.
 * Tk drives it by callbacks: create makes the Model, get an Instance for a window, display draws,
 * free_instance and remove tear down. set_pixel_image replaces the pixels, raises the version and
 * notifies Tk; display sends the picture to the X server when the Upload there has another
 * version. Windows whose visual has no Render format show a Tk photo kept in step. Built without
 * XRender, the pixel image functions report failure.
 */
#include "ui/tk/pixel_image.hpp"

#include <tk.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#if defined(PELANTRO_XRENDER)
#include <X11/Xlib.h>
#include <X11/extensions/Xrender.h>
#endif

namespace ui::tk::detail {

int put_photo_pixels(Tcl_Interp* interp, void* photo, const core::image::Rgba& picture) {
  Tk_PhotoHandle handle = photo;
  if (Tk_PhotoSetSize(interp, handle, picture.width, picture.height) != TCL_OK) return TCL_ERROR;
  // Clears what an earlier picture left; an empty picture is then done, with no bytes to hand
  // over.
  Tk_PhotoBlank(handle);
  if (picture.empty()) return TCL_OK;
  Tk_PhotoImageBlock block{};
  block.pixelPtr = const_cast<unsigned char*>(picture.pixels.data());
  block.width = picture.width;
  block.height = picture.height;
  block.pitch = picture.width * 4;
  block.pixelSize = 4;
  block.offset[0] = 0;
  block.offset[1] = 1;
  block.offset[2] = 2;
  block.offset[3] = 3;
  // SET stores colours and alpha as given, where an overlay would blend them with what is there.
  return Tk_PhotoPutBlock(interp, handle, &block, 0, 0, picture.width, picture.height, TK_PHOTO_COMPOSITE_SET);
}

#if defined(PELANTRO_XRENDER)

namespace {

constexpr const char* TYPE_NAME = "pelantro_pixels";

// What a display can do, asked once per display.
struct DisplayAbility {
  Display* display = nullptr;
  bool drawable = false;
};

std::vector<DisplayAbility>& abilities() {
  static std::vector<DisplayAbility> known;
  return known;
}

// The answer is kept by Display pointer, refusals too, so later calls ask the server nothing.
bool can_draw(Display* display) {
  for (const DisplayAbility& known : abilities())
    if (known.display == display) return known.drawable;
  int event_base = 0, error_base = 0;
  bool drawable = XRenderQueryExtension(display, &event_base, &error_base) != 0 &&
                  XRenderFindStandardFormat(display, PictStandardARGB32) != nullptr;
  if (drawable) {
    int count = 0;
    // The ARGB32 format alone is not enough: the upload is an image of depth 32, so the server
    // must list that depth. A null list leaves count at 0 and skips the loop.
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    bool deep = false;
    for (int i = 0; i < count; ++i) deep = deep || formats[i].depth == 32;
    if (formats != nullptr) XFree(formats);
    drawable = deep;
  }
  abilities().push_back({display, drawable});
  return drawable;
}

// The picture as the display holds it, per display that draws it.
struct Upload {
  Display* display = nullptr;
  Pixmap pixmap = None;
  ::Picture picture = None;
  int width = 0;
  int height = 0;
  // Starts below the Model's 1, so a new upload is behind and gets sent on its first draw.
  std::uint64_t version = 0;
};

// One named image. Tk keeps the pointer from create to remove, which deletes it; windows showing
// the image share its pixels and uploads.
struct Model {
  Tcl_Interp* interp = nullptr;
  Tk_ImageMaster tk = nullptr;
  core::image::Rgba pixels;
  std::uint64_t version = 1;
  std::vector<Upload> uploads;
  // The Tk photo that stands in where a window's visual has no Render format (empty: none yet).
  std::string stand_in;
};

// One use of the image in a window. It does not own its Model; Tk frees the instances before it
// calls remove.
struct Instance {
  Model* model = nullptr;
  Window root = None;
  XRenderPictFormat* format = nullptr;  // of the windows the image is drawn in; none where it cannot be
  Tk_Image stand_in = nullptr;          // the photo drawn instead where there is no format
};

// Read in get alone, so instances that already have a format keep it.
bool pretend_no_format = false;

// Puts the picture into the stand-in photo, when there is one.
void put_stand_in(const Model& model) {
  if (model.stand_in.empty()) return;
  Tk_PhotoHandle photo = Tk_FindPhoto(model.interp, model.stand_in.c_str());
  if (photo == nullptr) return;
  if (put_photo_pixels(model.interp, photo, model.pixels) != TCL_OK) Tcl_ResetResult(model.interp);
}

void stand_in_changed(ClientData, int, int, int, int, int, int) {}

// The stand-in photo for a window whose visual has no Render format, made with the first such
// window; nullptr where Tk made none.
Tk_Image stand_in_for(Model& model, Tk_Window window) {
  if (model.stand_in.empty()) {
    const std::string name = std::string(Tk_NameOfImage(model.tk)) + "_photo";
    const std::string script = "image create photo " + name;
    if (Tcl_EvalEx(model.interp, script.c_str(), -1, TCL_EVAL_GLOBAL) != TCL_OK) {
      Tcl_ResetResult(model.interp);
      return nullptr;
    }
    Tcl_ResetResult(model.interp);
    // The name is set before the copy, because put_stand_in returns at once while it is empty.
    model.stand_in = name;
    put_stand_in(model);
  }
  Tk_Image image = Tk_GetImage(model.interp, window, model.stand_in.c_str(), &stand_in_changed, nullptr);
  if (image == nullptr) Tcl_ResetResult(model.interp);
  return image;
}

void release(Upload& upload) {
  if (upload.picture != None) XRenderFreePicture(upload.display, upload.picture);
  if (upload.pixmap != None) XFreePixmap(upload.display, upload.pixmap);
  upload.picture = None;
  upload.pixmap = None;
}

// Sends the picture, premultiplied as the extension blends it, to a 32-bit pixmap of the display.
void send(Upload& upload, const Model& model, Window root) {
  const int width = model.pixels.width;
  const int height = model.pixels.height;
  // A pixmap cannot change its size, so a new size means a new pixmap and picture; at the same
  // size both are reused and just the pixels are sent.
  if (upload.pixmap == None || upload.width != width || upload.height != height) {
    release(upload);
    upload.pixmap = XCreatePixmap(upload.display, root, static_cast<unsigned>(width), static_cast<unsigned>(height), 32);
    upload.picture = XRenderCreatePicture(upload.display, upload.pixmap,
                                          XRenderFindStandardFormat(upload.display, PictStandardARGB32), 0, nullptr);
    upload.width = width;
    upload.height = height;
  }
  std::vector<std::uint32_t> argb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  const std::uint8_t* px = model.pixels.pixels.data();
  for (std::uint32_t& out : argb) {
    const std::uint32_t a = px[3];
    // Adding 127 rounds to the nearest value. For the pixel 200, 100, 50 with alpha 128, red
    // becomes (200 * 128 + 127) / 255 = 100, and the whole word is 0x80643219.
    const auto times_alpha = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    out = a << 24 | times_alpha(px[0]) << 16 | times_alpha(px[1]) << 8 | times_alpha(px[2]);
    px += 4;
  }
  XImage* image = XCreateImage(upload.display, DefaultVisual(upload.display, DefaultScreen(upload.display)), 32, ZPixmap,
                               0, reinterpret_cast<char*>(argb.data()), static_cast<unsigned>(width),
                               static_cast<unsigned>(height), 32, width * 4);
  // The version stays behind on this path, so the next draw tries again.
  if (image == nullptr) return;
  // The words as this machine holds them; Xlib turns them round for a display that differs.
  image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  GC gc = XCreateGC(upload.display, upload.pixmap, 0, nullptr);
  XPutImage(upload.display, upload.pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
            static_cast<unsigned>(height));
  XFreeGC(upload.display, gc);
  image->data = nullptr;  // the pixels are the vector's
  XDestroyImage(image);
  upload.version = model.version;
}

// The reference points into the vector and lasts until the next push_back, so use it before asking
// for another display.
Upload& upload_for(Model& model, Display* display) {
  for (Upload& upload : model.uploads)
    if (upload.display == display) return upload;
  model.uploads.push_back({display});
  return model.uploads.back();
}

int create(Tcl_Interp* interp, const char*, int objc, Tcl_Obj* const[], const Tk_ImageType*, Tk_ImageMaster tk,
           ClientData* data) {
  if (objc != 0) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj("this image takes its pixels from the program, not options", -1));
    return TCL_ERROR;
  }
  auto* model = new Model;
  model->interp = interp;
  model->tk = tk;
  *data = model;
  Tk_ImageChanged(tk, 0, 0, 0, 0, 0, 0);
  return TCL_OK;
}

ClientData get(Tk_Window window, ClientData data) {
  auto* instance = new Instance;
  instance->model = static_cast<Model*>(data);
  Display* display = Tk_Display(window);
  instance->root = RootWindow(display, Tk_ScreenNumber(window));
  if (can_draw(display) && !pretend_no_format) instance->format = XRenderFindVisualFormat(display, Tk_Visual(window));
  if (instance->format == nullptr) instance->stand_in = stand_in_for(*instance->model, window);
  return instance;
}

void display(ClientData data, Display* display, Drawable drawable, int image_x, int image_y, int width, int height,
             int drawable_x, int drawable_y) {
  auto* instance = static_cast<Instance*>(data);
  Model& model = *instance->model;
  if (instance->stand_in != nullptr) {
    Tk_RedrawImage(instance->stand_in, image_x, image_y, width, height, drawable, drawable_x, drawable_y);
    return;
  }
  // Negative sides would turn huge in the unsigned casts below, and an empty picture has nothing
  // to upload.
  if (model.pixels.empty() || width <= 0 || height <= 0 || instance->format == nullptr) return;
  // An error of the display (a drawable of another depth, a pixmap the display could not make)
  // leaves the picture undrawn rather than reaching Tk's last resort.
  Tk_ErrorHandler guard = Tk_CreateErrorHandler(display, -1, -1, -1, nullptr, nullptr);
  Upload& upload = upload_for(model, display);
  if (upload.version != model.version) send(upload, model, instance->root);
  // Tk may pass an off-screen pixmap that differs from call to call, so the target picture is made
  // for this draw alone.
  const ::Picture target = XRenderCreatePicture(display, drawable, instance->format, 0, nullptr);
  XRenderComposite(display, PictOpOver, upload.picture, None, target, image_x, image_y, 0, 0, drawable_x, drawable_y,
                   static_cast<unsigned>(width), static_cast<unsigned>(height));
  XRenderFreePicture(display, target);
  // X errors arrive late, but Tk goes on applying a deleted handler to requests sent while it was
  // active, so no round trip is needed first.
  Tk_DeleteErrorHandler(guard);
}

// The uploads stay with the Model, as other windows may still draw from them.
void free_instance(ClientData data, Display*) {
  auto* instance = static_cast<Instance*>(data);
  if (instance->stand_in != nullptr) Tk_FreeImage(instance->stand_in);
  delete instance;
}

void remove(ClientData data) {
  auto* model = static_cast<Model*>(data);
  for (Upload& upload : model->uploads) {
    Tk_ErrorHandler guard = Tk_CreateErrorHandler(upload.display, -1, -1, -1, nullptr, nullptr);
    release(upload);
    Tk_DeleteErrorHandler(guard);
  }
  if (!model->stand_in.empty() && !Tcl_InterpDeleted(model->interp)) {
    const std::string script = "image delete " + model->stand_in;
    Tcl_EvalEx(model->interp, script.c_str(), -1, TCL_EVAL_GLOBAL);
    Tcl_ResetResult(model->interp);
  }
  delete model;
}

// Fills the type record once for the process and registers it once in each thread that asks. It
// has to run before the image create command, which would not know the type otherwise.
Tk_ImageType& image_type() {
  static Tk_ImageType type = [] {
    Tk_ImageType t{};
    t.name = const_cast<char*>(TYPE_NAME);
    t.createProc = &create;
    t.getProc = &get;
    t.displayProc = &display;
    t.freeProc = &free_instance;
    t.deleteProc = &remove;
    t.postscriptProc = nullptr;
    t.nextPtr = nullptr;
    return t;
  }();
  // Tk keeps its image types per thread.
  thread_local const bool registered = [] {
    Tk_CreateImageType(&type);
    return true;
  }();
  (void)registered;
  return type;
}

Model* model_of(Tcl_Interp* interp, const std::string& name) {
  const Tk_ImageType* type = nullptr;
  ClientData data = Tk_GetImageMasterData(interp, name.c_str(), &type);
  // Other image types keep other data behind this pointer, so it is cast to Model only after the
  // type name matches.
  if (data == nullptr || type == nullptr || std::string(type->name) != TYPE_NAME) return nullptr;
  return static_cast<Model*>(data);
}

bool valid(const core::image::Rgba& picture) {
  // Zero sides pass with an empty buffer. A mismatch is refused because send walks the bytes by
  // width and height.
  return picture.width >= 0 && picture.height >= 0 &&
         picture.pixels.size() == static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4;
}

}  // namespace

namespace testing {
void pretend_no_visual_format(bool none) { pretend_no_format = none; }
}  // namespace testing

bool pixel_images_drawable(Tcl_Interp* interp) {
  const Tk_Window main = Tk_MainWindow(interp);
  return main != nullptr && can_draw(Tk_Display(main));
}

bool make_pixel_image(Tcl_Interp* interp, const std::string& name, const core::image::Rgba& picture) {
  if (!valid(picture) || !pixel_images_drawable(interp)) return false;
  image_type();
  // As separate words the name needs no quoting. New values have a count of zero, so they are held
  // across the evaluation and released after it.
  Tcl_Obj* words[] = {Tcl_NewStringObj("image", -1), Tcl_NewStringObj("create", -1), Tcl_NewStringObj(TYPE_NAME, -1),
                      Tcl_NewStringObj(name.c_str(), -1)};
  for (Tcl_Obj* word : words) Tcl_IncrRefCount(word);
  const int code = Tcl_EvalObjv(interp, 4, words, 0);
  for (Tcl_Obj* word : words) Tcl_DecrRefCount(word);
  if (code != TCL_OK) {
    Tcl_ResetResult(interp);
    return false;
  }
  return set_pixel_image(interp, name, picture);
}

// Points at the Model's own pixels, good until the image is deleted; null when the name belongs to
// no image of this type.
const core::image::Rgba* pixel_image(Tcl_Interp* interp, const std::string& name) {
  const Model* model = model_of(interp, name);
  return model != nullptr ? &model->pixels : nullptr;
}

bool set_pixel_image(Tcl_Interp* interp, const std::string& name, const core::image::Rgba& picture) {
  Model* model = model_of(interp, name);
  if (model == nullptr || !valid(picture)) return false;
  model->pixels = picture;
  ++model->version;
  put_stand_in(*model);
  Tk_ImageChanged(model->tk, 0, 0, picture.width, picture.height, picture.width, picture.height);
  return true;
}

#else

bool pixel_images_drawable(Tcl_Interp*) { return false; }
// False here makes Photo::make create a Tk photo and leave its pixels flag off, so Photo does not
// go on to the two calls below.
bool make_pixel_image(Tcl_Interp*, const std::string&, const core::image::Rgba&) { return false; }
const core::image::Rgba* pixel_image(Tcl_Interp*, const std::string&) { return nullptr; }
bool set_pixel_image(Tcl_Interp*, const std::string&, const core::image::Rgba&) { return false; }
namespace testing {
void pretend_no_visual_format(bool) {}
}  // namespace testing

#endif

}  // namespace ui::tk::detail
