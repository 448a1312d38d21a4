/*
 * Makes an import's input readable twice. The calls go in order: Open, SpoolFrom before the first
 * read, the first pass, EndSpool, then Rewind and a second pass. A regular file only has its
 * starting offset remembered; other input is copied to a spool that Rewind puts in its place.
 */
#include "tools/lenslog_db/import_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace lenslog {
namespace {

// Where a file to be read again starts (standard input may stand anywhere
// in one); -1 for a pipe, a terminal, a socket.
off_t StartOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return ::lseek(fd, 0, SEEK_CUR);
}

}  // namespace

std::unique_ptr<ImportInput> ImportInput::Open(const std::string& name, std::string& problem) {
  // Standard input is not owned, so the destructor leaves it open.
  if (name == "-") return std::unique_ptr<ImportInput>(new ImportInput(STDIN_FILENO, false, "standard input"));
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    problem = name + " cannot be read: " + ErrnoText(errno);
    return nullptr;
  }
  return std::unique_ptr<ImportInput>(new ImportInput(fd, true, name));
}

ImportInput::~ImportInput() {
  spool_writer_.reset();
  if (spool_ >= 0) ::close(spool_);
  if (owned_) ::close(fd_);
}

std::string ImportInput::SpoolFrom(CsvReader& reader) {
  start_ = StartOf(fd_);
  if (start_ >= 0) return "";
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/lenslog-db-import-XXXXXX";
  // mkostemp replaces the X's in path itself, which is why it needs a writable string.
  spool_ = ::mkostemp(path.data(), O_CLOEXEC);
  if (spool_ < 0) return "cannot keep " + name_ + " in " + path + ": " + ErrnoText(errno);
  ::unlink(path.c_str());
  spool_writer_ = std::make_unique<StreamWriter>(spool_, size_t(1) << 20);
  reader.CopyTo(spool_writer_.get());
  return "";
}

// Must come before Rewind, as a write error of the last buffered bytes shows only in this flush.
std::string ImportInput::EndSpool() {
  if (!spool_writer_) return "";
  int error = spool_writer_->Flush();
  return error == 0 ? "" : "cannot keep " + name_ + " in a temporary file: " + ErrnoText(error);
}

std::string ImportInput::Rewind() {
  if (spool_ >= 0) {
    // The first pass's reader still points to this writer, so it must not read again after this.
    spool_writer_.reset();
    if (owned_) ::close(fd_);
    fd_ = spool_;
    owned_ = true;
    // The spool is now fd_; clearing spool_ keeps the destructor from closing it twice.
    spool_ = -1;
    start_ = 0;
  }
  if (::lseek(fd_, start_, SEEK_SET) != start_) return name_ + " cannot be read again: " + ErrnoText(errno);
  return "";
}

}  // namespace lenslog
