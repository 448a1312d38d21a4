#include "platform/mapped_reads.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace lenslog {
namespace {

constexpr size_t kCacheLine = 64;

class MappedReadFile final : public File {
 public:
  explicit MappedReadFile(std::unique_ptr<File> base) : base_(std::move(base)) {}
  ~MappedReadFile() override { Unmap(); }

  Result<size_t> Read(uint64_t offset, void* buf, size_t n) override {
    const char* bytes = MappedAt(offset, n);
    if (bytes == nullptr) return base_->Read(offset, buf, n);
    std::memcpy(buf, bytes, n);
    return n;
  }
  void WillRead(uint64_t offset, size_t n) override {
    const char* first = MappedAt(offset, n);
    if (first == nullptr || n == 0) return;
    for (const char* line = first; line < first + n; line += kCacheLine) __builtin_prefetch(line);
    __builtin_prefetch(first + n - 1);
  }
  Status Write(uint64_t offset, const void* buf, size_t n) override { return base_->Write(offset, buf, n); }
  Result<uint64_t> Size() override { return base_->Size(); }
  Status Truncate(uint64_t size) override {
    Unmap();
    map_tried_ = true;
    return base_->Truncate(size);
  }
  Status Sync() override { return base_->Sync(); }
  bool SyncsOnAnyThread() const override { return base_->SyncsOnAnyThread(); }
  const std::string& path() const override { return base_->path(); }

  std::unique_ptr<File> Release() {
    Unmap();
    return std::move(base_);
  }

 private:
  // The n bytes at offset in the mapping, made at the first read (a file
  // never read is never mapped); null when the read passes to the file.
  const char* MappedAt(uint64_t offset, size_t n) {
    if (!map_tried_) {
      map_tried_ = true;
      Map();
    }
    if (data_ == nullptr || offset >= length_ || n > length_ - offset) return nullptr;
    return data_ + offset;
  }

  // The file as it is on the disk now, when it is there.
  void Map() {
    int fd = ::open(base_->path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    auto size = base_->Size();
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size.ok() && *size == uint64_t(st.st_size) && *size > 0) {
      void* data = ::mmap(nullptr, size_t(*size), PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
      if (data != MAP_FAILED) {
        data_ = static_cast<const char*>(data);
        length_ = size_t(*size);
      }
    }
    ::close(fd);
  }

  void Unmap() {
    if (data_ != nullptr) ::munmap(const_cast<char*>(data_), length_);
    data_ = nullptr;
    length_ = 0;
  }

  std::unique_ptr<File> base_;
  const char* data_ = nullptr;
  size_t length_ = 0;
  bool map_tried_ = false;
};

}  // namespace

std::unique_ptr<File> WithMappedReads(std::unique_ptr<File> base) {
  return std::make_unique<MappedReadFile>(std::move(base));
}

std::unique_ptr<File> WithoutMappedReads(std::unique_ptr<File> file) {
  if (auto* mapped = dynamic_cast<MappedReadFile*>(file.get())) return mapped->Release();
  return file;
}

}  // namespace lenslog
