// The input of an import, read twice: once to check every row, once to add
// them. A file is read again from its start; standard input or a pipe, which
// cannot be, is kept in a temporary file (in TMPDIR, else /tmp, removed at
// once) while the first pass reads it.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "platform/stream_writer.h"
#include "tools/lenslog_db/csv.h"

namespace lenslog {

class ImportInput {
 public:
  // "-" is standard input. nullptr and a problem when it cannot be opened.
  static std::unique_ptr<ImportInput> Open(const std::string& name, std::string& problem);
  ~ImportInput();
  ImportInput(const ImportInput&) = delete;
  ImportInput& operator=(const ImportInput&) = delete;

  int fd() const { return fd_; }
  // The name for messages: the file's, or "standard input".
  const std::string& name() const { return name_; }

  // For the first pass: when the input cannot be read again, what the reader
  // reads is kept. "" or why it cannot be kept.
  std::string SpoolFrom(CsvReader& reader);
  // After the first pass: "" or the keeping's failed write.
  std::string EndSpool();
  // For the second pass: fd() reads from the start again. "" or the failure.
  std::string Rewind();

 private:
  ImportInput(int fd, bool owned, std::string name) : fd_(fd), owned_(owned), name_(std::move(name)) {}

  int fd_;
  bool owned_;
  std::string name_;
  off_t start_ = 0;
  int spool_ = -1;
  std::unique_ptr<StreamWriter> spool_writer_;
};

}  // namespace lenslog
