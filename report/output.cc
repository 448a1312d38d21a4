#include "report/output.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "base/cp437.h"
#include "platform/files.h"
#include "platform/open_files.h"
#include "platform/printer.h"

namespace lenslog {
namespace {

std::optional<PrinterPort> PortNamed(const std::string& name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  if (lower == "lpt1") return PrinterPort::kLpt1;
  if (lower == "lpt2") return PrinterPort::kLpt2;
  return std::nullopt;
}

// An entry of the open-files list, removed with its output.
class Listing {
 public:
  explicit Listing(int handle) : handle_(handle) {}
  ~Listing() { RemoveOpenFile(handle_); }
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;

 private:
  int handle_;
};

class PrinterOutput final : public ReportOutput {
 public:
  // A null listing: the standard printer stream, which is never listed.
  PrinterOutput(PrinterPort port, std::unique_ptr<Listing> listing)
      : stream_(port), listing_(std::move(listing)) {}
  Status Write(std::string_view bytes) override { return stream_.Write(bytes); }
  Status Commit() override { return Status::Ok(); }  // a printer stream holds nothing back
  Status Close() override {
    Status s = stream_.Close();
    listing_.reset();
    return s;
  }

 private:
  PrinterStream stream_;
  std::unique_ptr<Listing> listing_;
};

class FileOutput final : public ReportOutput {
 public:
  FileOutput(std::unique_ptr<File> file, uint64_t offset, std::unique_ptr<Listing> listing)
      : file_(std::move(file)), offset_(offset), listing_(std::move(listing)) {}
  // A write that fails (a full disk) breaks the output: a later section
  // that fitted would leave the file without the one before it.
  Status Write(std::string_view bytes) override {
    if (!failure_.ok()) return failure_;
    Status s = file_->Write(offset_, bytes.data(), bytes.size());
    if (s.ok()) {
      offset_ += bytes.size();
    } else {
      failure_ = s;
    }
    return s;
  }
  // Every section goes straight to the kernel with its own write, so the
  // file holds every section printed so far, for any reader and through a
  // halt of the program; the disk itself is synced once, on close (a sync
  // per section would cost a thousand times the write).
  Status Commit() override { return Status::Ok(); }
  Status Close() override {
    Status s = file_->Sync();
    file_.reset();
    listing_.reset();
    return s;
  }
  bool Broken() const override { return !failure_.ok(); }

 private:
  std::unique_ptr<File> file_;
  uint64_t offset_;
  std::unique_ptr<Listing> listing_;
  Status failure_;  // of the first write that failed
};

// Stands in for an output that could not be opened: it takes nothing, so
// that nothing meant for it goes anywhere else, and says why on every write.
class UnopenedOutput final : public ReportOutput {
 public:
  explicit UnopenedOutput(Status failure) : failure_(std::move(failure)) {}
  Status Write(std::string_view) override { return failure_; }
  Status Commit() override { return Status::Ok(); }
  Status Close() override { return Status::Ok(); }
  bool Broken() const override { return true; }

 private:
  Status failure_;
};

OpenedOutput Unopened(Status failure) { return {std::make_unique<UnopenedOutput>(failure), failure}; }

// The stream of a ReportStream, while it lives.
struct StreamTarget {
  std::string name;
  StreamWriter* out = nullptr;
  bool utf8 = false;
};
StreamTarget& Redirect() {
  static StreamTarget target;
  return target;
}

class StreamOutput final : public ReportOutput {
 public:
  explicit StreamOutput(const StreamTarget& target) : out_(*target.out), utf8_(target.utf8) {}
  Status Write(std::string_view bytes) override {
    if (!utf8_) {
      out_.Write(bytes);
    } else {
      for (char c : bytes) {
        if (c == '\r') continue;
        if (uint8_t(c) < 0x80) {
          out_.Put(c);
        } else {
          utf8_char_.clear();
          AppendUtf8(Cp437ToUnicode(uint8_t(c)), utf8_char_);
          out_.Write(utf8_char_);
        }
      }
    }
    return Checked();
  }
  Status Commit() override {
    out_.Flush();
    return Checked();
  }
  Status Close() override { return Commit(); }
  bool Broken() const override { return out_.failed(); }

 private:
  Status Checked() const { return out_.failed() ? Status::Error(DosErrorFromErrno(out_.error()), out_.error()) : Status::Ok(); }

  StreamWriter& out_;
  bool utf8_;
  std::string utf8_char_;
};

// Appending opens the existing file at its end; a missing one is created.
Result<std::unique_ptr<ReportOutput>> OpenFile(const std::string& name, bool append,
                                               std::unique_ptr<Listing> listing) {
  if (append) {
    auto file = Files().Open(name, OpenMode::kReadWrite);
    if (file.ok()) {
      auto size = (*file)->Size();
      if (!size.ok()) return size.status();
      return std::unique_ptr<ReportOutput>(
          std::make_unique<FileOutput>(std::move(*file), *size, std::move(listing)));
    }
  }
  auto file = Files().Create(name);
  if (!file.ok()) return file.status();
  return std::unique_ptr<ReportOutput>(
      std::make_unique<FileOutput>(std::move(*file), 0, std::move(listing)));
}

}  // namespace

std::unique_ptr<ReportOutput> StandardPrinterStream() {
  return std::make_unique<PrinterOutput>(PrinterPort::kLpt1, nullptr);
}

std::string ReportOutputPath(const std::string& name) {
  if (auto port = PortNamed(name)) return std::string(PrinterName(*port));
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(name, ec);
  if (ec) return name;
  return path.lexically_normal().string();
}

ReportStream::ReportStream(std::string name, StreamWriter& out, bool utf8) {
  Redirect() = StreamTarget{std::move(name), &out, utf8};
}
ReportStream::~ReportStream() { Redirect() = StreamTarget{}; }

Status ProbeReportFile(const std::string& name) {
  if (Redirect().out != nullptr && name == Redirect().name) return Status::Ok();
  auto file = Files().Create(name);
  return file.ok() ? Status::Ok() : file.status();
}

OpenedOutput OpenReportOutput(const std::string& name, bool append) {
  if (Redirect().out != nullptr && name == Redirect().name) {
    return {std::make_unique<StreamOutput>(Redirect()), Status::Ok()};
  }
  std::string path = ReportOutputPath(name);
  auto handle = AddOpenFile(OpenFileEntry{.path = path, .kind = FileKind::kReport});
  if (!handle.ok()) return Unopened(handle.status());
  auto listing = std::make_unique<Listing>(*handle);
  if (auto port = PortNamed(name)) {
    return {std::make_unique<PrinterOutput>(*port, std::move(listing)), Status::Ok()};
  }
  auto file = OpenFile(name, append, std::move(listing));
  if (!file.ok()) return Unopened(file.status());
  return {std::move(*file), Status::Ok()};
}

}  // namespace lenslog
