#include "platform/mapped_reads.h"

#include <cstring>
#include <optional>

#include "platform/file_mapping.h"

namespace lenslog {
namespace {

constexpr size_t kCacheLine = 64;

class MappedReadFile final : public File {
 public:
  explicit MappedReadFile(std::unique_ptr<File> base) : base_(std::move(base)) {}

  Result<size_t> Read(uint64_t offset, void* buf, size_t n) override {
    const uint8_t* bytes = MappedAt(offset, n);
    if (bytes == nullptr) return base_->Read(offset, buf, n);
    std::memcpy(buf, bytes, n);
    return n;
  }
  void WillRead(uint64_t offset, size_t n) override {
    const uint8_t* first = MappedAt(offset, n);
    if (first == nullptr || n == 0) return;
    for (const uint8_t* line = first; line < first + n; line += kCacheLine) __builtin_prefetch(line);
    __builtin_prefetch(first + n - 1);
  }
  // The file beneath may keep a write in memory, where the mapping does not
  // see it: from the first write on, every read passes to the file.
  Status Write(uint64_t offset, const void* buf, size_t n) override {
    Unmap();
    return base_->Write(offset, buf, n);
  }
  Result<uint64_t> Size() override { return base_->Size(); }
  Status Truncate(uint64_t size) override {
    Unmap();
    return base_->Truncate(size);
  }
  Status Sync() override { return base_->Sync(); }
  Status Flush() override { return base_->Flush(); }
  bool SyncsOnAnyThread() const override { return base_->SyncsOnAnyThread(); }
  const std::string& path() const override { return base_->path(); }

  std::unique_ptr<File> Release() {
    mapping_.reset();
    return std::move(base_);
  }

 private:
  // The n bytes at offset in the mapping, made at the first read (a file
  // never read is never mapped); null when the read passes to the file.
  const uint8_t* MappedAt(uint64_t offset, size_t n) {
    if (!map_tried_) {
      map_tried_ = true;
      mapping_ = FileMapping::Of(*base_);
    }
    if (!mapping_) return nullptr;
    const std::span<const uint8_t> bytes = mapping_->bytes();
    if (offset >= bytes.size() || n > bytes.size() - offset) return nullptr;
    return bytes.data() + offset;
  }

  void Unmap() {
    mapping_.reset();
    map_tried_ = true;
  }

  std::unique_ptr<File> base_;
  std::optional<FileMapping> mapping_;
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
