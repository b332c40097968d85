/*
 * Turns the system error of a failed write into one the user can act on. A catch block calls
 * rethrow_as_write_error, which classifies the code with kind_of; for a known kind it throws a
 * WriteError, whose constructor takes its catalogue key from key_of and its folder from
 * shown_folder. Other exceptions pass through as they came.
 */
#include "core/base/write_errors.hpp"

#include <cerrno>

namespace core::write_errors {

namespace fs = std::filesystem;

std::optional<Kind> kind_of(const std::error_code& code) {
  // The cases below are errno numbers, so a code of another category is turned away first: there
  // the same number would mean something else.
  if (code.category() != std::generic_category() && code.category() != std::system_category()) return std::nullopt;
  switch (code.value()) {
    case ENOSPC: return Kind::DiskFull;
    case EDQUOT: return Kind::Quota;
    case EROFS: return Kind::ReadOnly;
    case EACCES:
    case EPERM: return Kind::Denied;
    case EIO: return Kind::InputOutput;
    case EFBIG: return Kind::TooLarge;
    default: return std::nullopt;
  }
}

const char* key_of(Kind kind) {
  switch (kind) {
    case Kind::DiskFull: return "error.write.disk_full";
    case Kind::Quota: return "error.write.quota";
    case Kind::ReadOnly: return "error.write.read_only";
    case Kind::Denied: return "error.write.denied";
    case Kind::InputOutput: return "error.write.io";
    case Kind::TooLarge: return "error.write.too_large";
  }
  return "error.write.io";
}

fs::path shown_folder(const fs::path& folder) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(folder.empty() ? fs::path(".") : folder, ec);
  fs::path shown = (ec ? folder : absolute).lexically_normal();
  // "/home/ana/." is normalised to "/home/ana/": the folder is shown without its last separator.
  if (!shown.has_filename() && shown.has_relative_path()) shown = shown.parent_path();
  return shown;
}

// Members initialise in declared order, file before folder, so the folder can be computed from the
// file member; file_ itself has been moved from by then.
WriteError::WriteError(Kind kind_, fs::path file_, std::exception_ptr cause_)
    : UserError(key_of(kind_)),
      kind(kind_),
      file(std::move(file_)),
      folder(shown_folder(file.has_parent_path() ? file.parent_path() : fs::path("."))),
      cause(std::move(cause_)) {
  params = Params{{"file", file.filename().string()}, {"folder", folder.string()}};
}

void rethrow_as_write_error(const fs::path& file) {
  try {
    // Throws the exception being handled again so that it can be caught by type; with none being
    // handled this ends the program.
    throw;
  } catch (const std::system_error& e) {
    if (const auto kind = kind_of(e.code())) throw WriteError(*kind, file, std::current_exception());
    throw;
  }
}

}  // namespace core::write_errors
