#pragma once
// The guide mascot's poses: the words of its picture files in assets/tavi. Screen logic names a
// pose with these; ui/look/tavi draws it.
#include <array>
#include <string_view>

namespace ui::tavi {

inline constexpr std::string_view WAVING = "saludando";
inline constexpr std::string_view EXPLAINING = "explicando";
inline constexpr std::string_view CLOCK = "reloj";
inline constexpr std::string_view EXCEL = "excel";
inline constexpr std::string_view THINKING = "pensando";
inline constexpr std::string_view CELEBRATING = "celebrando";
inline constexpr std::array<std::string_view, 6> POSES = {WAVING, EXPLAINING, CLOCK, EXCEL, THINKING, CELEBRATING};

}  // namespace ui::tavi
