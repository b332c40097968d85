#pragma once
// The desktop's open and save file dialogs. The `picker` hook beside them, unset by default,
// answers in their place when set (tests), as `responder` does for the message boxes.
#include <functional>
#include <string>
#include <vector>

#include "ui/tk/tk.hpp"

namespace ui::widgets::file_dialog {

struct FileType {
  std::string label;
  std::string pattern;  // "*.txt"
};

struct Request {
  std::string title;
  std::vector<FileType> types{};
  std::string default_extension{};  // ".txt": completes a name given without one (save)
  std::string initial_file{};       // the name proposed (save)
  std::string initial_dir{};        // the folder shown first, "" for the dialog's own choice
};

enum class Kind { OPEN, SAVE, FOLDER };

// (kind, request) -> the chosen path, "" for a cancelled dialog.
using Picker = std::function<std::string(Kind kind, const Request& request)>;
inline Picker picker;

// The folder chosen last in any of these dialogs ("" before the first choice of this run).
inline std::string last_folder;

// The folder a dialog starts in: `wanted` when it is an existing folder, else its nearest existing
// parent folder, else the folder chosen last, else the documents folder. Never the working folder.
std::string start_folder(const std::string& wanted);

// The path the user chose, "" when the dialog was cancelled. The dialog's own texts follow the
// interface language; it starts in `start_folder(request.initial_dir)`. On X11, where the dialog is
// Tk's own window, it is framed as the program's dialogs are: declared to the window manager as
// one without minimise and maximise buttons, transient for the parent's window, inside that
// window's work area, with the keyboard; Escape closes it without a choice.
std::string ask_open(const tk::Widget& parent, const Request& request);
std::string ask_save(const tk::Widget& parent, const Request& request);
// A folder (that may not exist yet), with the title and start folder of the request.
std::string ask_folder(const tk::Widget& parent, const Request& request);

}  // namespace ui::widgets::file_dialog
