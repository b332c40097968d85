/*
 * Opens Tk's file chooser by building its command as a list of words. Opening and saving share one
 * helper, which changes the command name and adds the save-only options according to the kind.
 */
#include "ui/dialogs/file_dialog.hpp"

#include "core/i18n/i18n.hpp"

namespace ui::dialogs::file_dialog {

namespace {

std::string ask(Kind kind, const tk::Widget& parent, const Request& request) {
  if (picker) return picker(kind, request);
  // Tk's dialogs take their own texts from the message catalogue's locale.
  tk::Interp& interp = parent.interp();
  // The mclocale command exists only once this package is loaded, so the order of the two calls
  // matters.
  interp.call({"package", "require", "msgcat"});
  interp.call({"::msgcat::mclocale", core::i18n::current_language()});
  std::vector<tk::Obj> types;
  // Tk expects each file type as a list of its own, label first and pattern second.
  for (const FileType& type : request.types) types.push_back(tk::Obj::list({type.label, type.pattern}));
  std::vector<tk::Obj> words{kind == Kind::SAVE ? "tk_getSaveFile" : "tk_getOpenFile", "-parent", parent.path(),
                             "-title", request.title, "-filetypes", tk::Obj::list(std::span<const tk::Obj>(types))};
  if (kind == Kind::SAVE) {
    words.insert(words.end(), {"-defaultextension", request.default_extension, "-initialfile", request.initial_file});
  }
  if (!request.initial_dir.empty()) words.insert(words.end(), {"-initialdir", request.initial_dir});
  // Tk's command itself returns the empty string on a cancel, so that case needs no branch here.
  return interp.call(std::span<const tk::Obj>(words)).str();
}

}  // namespace

std::string ask_open(const tk::Widget& parent, const Request& request) { return ask(Kind::OPEN, parent, request); }
std::string ask_save(const tk::Widget& parent, const Request& request) { return ask(Kind::SAVE, parent, request); }

}  // namespace ui::dialogs::file_dialog
