#pragma once
// Pictures of printed pages for the screen: the page of one sheet drawn by the same page code as
// the PDF files, onto an image surface at a given scale, and the letterhead preview (the page's
// top and bottom bands with the grid cut out and a grey band marking the cut). The page sizes in
// points and the scale that fits a page into a width complete the set.
//
// Pictures are opaque (every alpha byte 255): the page is drawn on white. Nothing is cached; each
// call draws its own page. Runs on the GUI thread.
#include <string_view>
#include <utility>

#include "core/base/image.hpp"
#include "core/exporter/pdf_export.hpp"
#include "core/exporter/sheets.hpp"

namespace core::exporter::preview {

inline constexpr std::string_view LETTERHEAD_GAP = "#B0B0B0";

// The page's width and height in points, landscape. Throws std::out_of_range for an unknown paper.
std::pair<double, double> page_size(const pdf_export::PdfOptions& options);

// The scale at which the page is `width` pixels wide, never below 0.1.
double scale_to_fit(const pdf_export::PdfOptions& options, int width);

// The sheet's page at `scale` pixels per point: ceil(w * scale) x ceil(h * scale) pixels, with
// w and h the page's size in points as the PDF states it (to six decimals).
image::Rgba render_page(const sheets::TimetableSheet& sheet, const pdf_export::PdfOptions& options,
                        double scale = 1.0);

// The page's top band (margin, letterhead and gap, 33 mm), a LETTERHEAD_GAP band of 2 mm (at least
// 2 pixels) and its bottom band (gap, signatures, footer and margin, 35 mm), at `scale`.
image::Rgba render_letterhead(const sheets::TimetableSheet& sheet, const pdf_export::PdfOptions& options,
                              double scale = 1.0);

}  // namespace core::exporter::preview
