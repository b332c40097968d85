#pragma once
// What a failed write of the user's file tells the user: every writer (saving a workbook, exporting,
// printing, writing the base lists) maps the system's error here to one keyed error naming the
// user's file or its folder, never the hidden temporary file the write went through. Log lines may
// keep the technical detail.
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>

#include "core/base/errors.hpp"

namespace core::write_errors {

// Each kind's key is "error.write." and its name below; every one takes the parameters "file" (the
// file's name) and "folder" (the absolute folder that holds it).
enum class Kind {
  DiskFull,     // disk_full
  Quota,        // quota: the user's quota on that disk is used up
  ReadOnly,     // read_only: the file system is mounted read-only
  Denied,       // denied: no permission to write there
  InputOutput,  // io: the disk reported an input/output error
  TooLarge,     // too_large: the file system cannot hold a file that large
};

// The kind of a write's error, or nullopt when it is none of the above.
std::optional<Kind> kind_of(const std::error_code& code);

// The catalogue key of a kind.
const char* key_of(Kind kind);

// A folder as the user knows it: absolute, without "." and ".." steps and without a separator at
// its end (but for the root).
std::filesystem::path shown_folder(const std::filesystem::path& folder);

// A write into the user's file failed.
class WriteError : public UserError {
 public:
  WriteError(Kind kind, std::filesystem::path file, std::exception_ptr cause = nullptr);

  Kind kind;
  std::filesystem::path file;    // the user's file
  std::filesystem::path folder;  // its folder, absolute
  std::exception_ptr cause;      // the system's error
};

// Called inside a catch block: rethrows a std::system_error of a known kind as a WriteError naming
// `file`; anything else is rethrown unchanged.
[[noreturn]] void rethrow_as_write_error(const std::filesystem::path& file);

}  // namespace core::write_errors
