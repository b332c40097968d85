#pragma once
// A small file system (tmpfs) mounted on a folder, for tests of a disk that runs full.
#include <cstddef>
#include <filesystem>
#include <string>

namespace test_support {

// Mounts a tmpfs of `bytes` on `folder` (created when missing) for the life of the object. The
// mount lives in a mount namespace of the calling thread's own, made on first use and seen by the
// programs the thread starts, so it never outlives the test process, whatever becomes of it. Where
// the system refuses (no privilege for namespaces or mounts), nothing is mounted and `mounted()`
// is false with the reason in `why()`: such a test skips.
class SmallDisk {
 public:
  SmallDisk(std::filesystem::path folder, std::size_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::filesystem::path& folder() const { return folder_; }

  // Fills the disk to the last byte with a file of this name in the folder.
  void fill(const std::string& name = "filler.bin") const;

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace test_support
