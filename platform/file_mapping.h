// A read-only mapping of a whole file of the machine's own, for reads that
// want a few bytes from all over a file: they cost a touch of the page
// cache rather than a system call or a copy of everything between. No
// memory of the program's own is taken for it.
//
// The mapping assumes no other program shortens the file while it lives
// (past the end a read would fault): the files it is made of are locked.
// A write through the file shows in it (it is the same page cache) once
// it reaches the file.
//
// Undoing a large mapping takes about as long as reading a good part of it
// (the table entry of every page read is undone, and every core that read
// it is told): one of a MB or more is unmapped by a helper thread
// (platform/helper_threads.h), which nothing waits for; its addresses are
// not reused until it is done.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/files.h"

namespace lenslog {

class FileMapping {
 public:
  // How the page tables of the mapping are made: at once, in the call
  // (for reads from all over the file), or as the pages are first read (a
  // few pages at a fault: for threads that each read a part of their own).
  enum class Tables : bool { kAtOnce, kAsRead };
  // The file as it is on the disk now, mapped whole, after what it holds
  // in memory is written to it (File::Flush); nullopt when it cannot be (a
  // file of an in-memory file system, an empty file, a name that now names
  // another size or kind of file, a failed write).
  static std::optional<FileMapping> Of(File& file, Tables tables = Tables::kAtOnce);

  FileMapping(FileMapping&& other) noexcept : bytes_(other.bytes_) { other.bytes_ = {}; }
  FileMapping& operator=(FileMapping&& other) noexcept;
  FileMapping(const FileMapping&) = delete;
  FileMapping& operator=(const FileMapping&) = delete;
  ~FileMapping();

  std::span<const uint8_t> bytes() const { return bytes_; }

 private:
  explicit FileMapping(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  std::span<const uint8_t> bytes_;
};

}  // namespace lenslog
