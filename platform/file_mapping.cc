/*
 * Maps a whole file for reading through a second descriptor, closed once the mapping stands, and
 * undoes the mapping on destruction, on a helper thread when it is large.
 */
#include "platform/file_mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/helper_threads.h"

namespace lenslog {
namespace {

// Mappings of at least this size are unmapped apart.
constexpr size_t kUnmappedApart = 1 << 20;

}  // namespace

std::optional<FileMapping> FileMapping::Of(File& file, Tables tables) {
  if (!file.Flush().ok()) return std::nullopt;
  const int fd = ::open(file.path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<FileMapping> mapping;
  struct stat st;
  auto size = file.Size();
  // The name is opened anew, so its size is held against what the File itself reports. Zero is
  // refused because mmap fails on a length of 0.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size.ok() && *size == uint64_t(st.st_size) && *size > 0) {
    const int populate = tables == Tables::kAtOnce ? MAP_POPULATE : 0;
    void* data = ::mmap(nullptr, size_t(*size), PROT_READ, MAP_SHARED | populate, fd, 0);
    if (data != MAP_FAILED) mapping = FileMapping({static_cast<const uint8_t*>(data), size_t(*size)});
  }
  ::close(fd);
  return mapping;
}

FileMapping& FileMapping::operator=(FileMapping&& other) noexcept {
  std::swap(bytes_, other.bytes_);
  return *this;
}

FileMapping::~FileMapping() {
  if (bytes_.empty()) return;
  void* const data = const_cast<uint8_t*>(bytes_.data());
  const size_t size = bytes_.size();
  // The job holds address and size by value, since this object is gone when it runs. Without a
  // helper the unmapping happens here.
  if (size >= kUnmappedApart && HandToHelpers([data, size] { ::munmap(data, size); })) return;
  ::munmap(data, size);
}

}  // namespace lenslog
