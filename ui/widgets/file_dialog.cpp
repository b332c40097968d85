#include "ui/widgets/file_dialog.hpp"

#include <filesystem>
#include <system_error>

#include "core/i18n/i18n.hpp"
#include "platform/folders.hpp"

namespace ui::dialogs::file_dialog {

namespace {

namespace fs = std::filesystem;

bool is_folder(const fs::path& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

std::string ask(Kind kind, const tk::Widget& parent, const Request& request) {
  if (picker) return picker(kind, request);
  // Tk's dialogs take their own texts from the message catalogue's locale.
  tk::Interp& interp = parent.interp();
  interp.call({"package", "require", "msgcat"});
  interp.call({"::msgcat::mclocale", core::i18n::current_language()});
  std::vector<tk::Obj> words;
  if (kind == Kind::FOLDER) {
    words = {"tk_chooseDirectory", "-parent", parent.path(), "-title", request.title, "-mustexist", 0};
  } else {
    std::vector<tk::Obj> types;
    for (const FileType& type : request.types) types.push_back(tk::Obj::list({type.label, type.pattern}));
    words = {kind == Kind::SAVE ? "tk_getSaveFile" : "tk_getOpenFile", "-parent", parent.path(),
             "-title", request.title, "-filetypes", tk::Obj::list(std::span<const tk::Obj>(types))};
  }
  if (kind == Kind::SAVE) {
    words.insert(words.end(), {"-defaultextension", request.default_extension, "-initialfile", request.initial_file});
  }
  words.insert(words.end(), {"-initialdir", start_folder(request.initial_dir)});
  const std::string chosen = interp.call(std::span<const tk::Obj>(words)).str();
  if (!chosen.empty()) {
    const fs::path path(chosen);
    last_folder = (kind == Kind::FOLDER ? path : path.parent_path()).string();
  }
  return chosen;
}

}  // namespace

std::string start_folder(const std::string& wanted) {
  if (!wanted.empty()) {
    for (fs::path p = fs::path(wanted).lexically_normal(); p.is_absolute(); p = p.parent_path()) {
      if (is_folder(p)) return p.string();
      if (p == p.parent_path()) break;
    }
  }
  if (is_folder(last_folder)) return last_folder;
  return platform::documents_dir().string();
}

std::string ask_open(const tk::Widget& parent, const Request& request) { return ask(Kind::OPEN, parent, request); }
std::string ask_save(const tk::Widget& parent, const Request& request) { return ask(Kind::SAVE, parent, request); }
std::string ask_folder(const tk::Widget& parent, const Request& request) { return ask(Kind::FOLDER, parent, request); }

}  // namespace ui::dialogs::file_dialog
