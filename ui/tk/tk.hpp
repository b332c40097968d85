#pragma once
// The Tk binding in one include: interpreter, values, widget handles, typed widgets, photos, fonts.
#include "ui/tk/font.hpp"
#include "ui/tk/interp.hpp"
#include "ui/tk/obj.hpp"
#include "ui/tk/photo.hpp"
#include "ui/tk/widget.hpp"
#include "ui/tk/widgets.hpp"
