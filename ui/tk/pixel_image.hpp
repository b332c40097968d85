#pragma once
// An image type of Tk's, "pelantro_pixels", that draws RGBA pixels through the display's Render
// extension: the pixels go to the display once, and each drawing blends them over what is there
// on the display's side.
//
// Tk's photo images blend a picture with partly transparent pixels (an icon's smoothed edges) by
// reading back, at every drawing, the pixels under it from the display (a round trip), and they
// flush the display's requests after every drawing. A tree of a hundred rows with icons waits a
// hundred times each time it redraws. This type makes neither wait: a picture is sent once per
// display and change, and its drawings are queued requests like any other.
#include <tcl.h>

#include <string>

#include "core/base/image.hpp"

namespace ui::tk::detail {

// Where the visual of a window that shows such an image has no Render format, a Tk photo of the
// same picture stands in for it there.

// Whether the display of `interp`'s main window can draw these images (the Render extension, with
// 32-bit pictures): where it cannot, or where the build has no Render extension, none is made and
// photos stand in.
bool pixel_images_drawable(Tcl_Interp* interp);

// Makes the image `name` (`image create pelantro_pixels name`) showing `picture`; false where the
// display cannot draw it (nothing made then).
bool make_pixel_image(Tcl_Interp* interp, const std::string& name, const core::image::Rgba& picture);

// The picture of the image `name`, or nullptr where there is no such image of this type.
const core::image::Rgba* pixel_image(Tcl_Interp* interp, const std::string& name);

// Replaces the picture (and the size) of the image `name`; the widgets that show it draw it again.
// False where there is no such image of this type.
bool set_pixel_image(Tcl_Interp* interp, const std::string& name, const core::image::Rgba& picture);

// Resizes the Tk photo behind `photo` (a Tk_PhotoHandle) to the picture and sets its pixels, alpha
// included: TCL_OK, or TCL_ERROR with the reason in the interpreter's result.
int put_photo_pixels(Tcl_Interp* interp, void* photo, const core::image::Rgba& picture);

namespace testing {
// Has the windows that take an image from now on count as having no Render format (false: as
// they are).
void pretend_no_visual_format(bool none);
}  // namespace testing

}  // namespace ui::tk::detail
