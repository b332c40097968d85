#pragma once
// The desktop's open and save file dialogs. The `picker` hook beside them, unset by default,
// answers in their place when set (tests), as `responder` does for the message boxes.
#include <functional>
#include <string>
#include <vector>

#include "ui/tk/tk.hpp"

namespace ui::dialogs::file_dialog {

struct FileType {
  std::string label;
  std::string pattern;  // "*.txt"
};

struct Request {
  std::string title;
  std::vector<FileType> types;
  std::string default_extension{};  // ".txt": completes a name given without one (save)
  std::string initial_file{};       // the name proposed (save)
  std::string initial_dir{};        // the folder shown first, "" for the dialog's own choice
};

enum class Kind { OPEN, SAVE };

// (kind, request) -> the chosen path, "" for a cancelled dialog.
using Picker = std::function<std::string(Kind kind, const Request& request)>;
inline Picker picker;

// The path the user chose, "" when the dialog was cancelled. The dialog's own texts follow the
// interface language.
std::string ask_open(const tk::Widget& parent, const Request& request);
std::string ask_save(const tk::Widget& parent, const Request& request);

}  // namespace ui::dialogs::file_dialog
