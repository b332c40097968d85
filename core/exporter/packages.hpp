#pragma once
// Names of export files and folders on disk.
#include <string>
#include <string_view>

namespace core::exporter::packages {

// The longest name `sanitize` gives, in characters.
inline constexpr std::size_t MAX_NAME = 120;

// A name that every desktop system accepts as a file or folder name: the characters < > : " / \ | ?
// * and the control characters become "_", surrounding white space and trailing dots and blanks go,
// every run of white space becomes "_", runs of "_" become one and "_" at both ends go; a reserved
// device name (CON, PRN, AUX, NUL, COM1..9, LPT1..9 before the first dot, any case) gets "_" in
// front; the result is cut to MAX_NAME characters. Never empty ("_" when nothing is left).
std::string sanitize(std::string_view name);

}  // namespace core::exporter::packages
