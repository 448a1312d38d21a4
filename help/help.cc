/*
 * Turns a help request into an open file, a loaded index and a topic, and hands them to
 * RunHelpSession. SetFile records the names and drops the index without looking for the file, so a
 * missing file is noticed only by Request. There loaded_ picks the path: OpenFirst searches the
 * candidates and reads the index, while OpenAgain reopens the file and keeps the index already in
 * memory.
 */
#include "help/help.h"

#include "screen/field_keys.h"

namespace lenslog {
namespace {

// The first candidate that opens, and the path it opened by.
struct Opened {
  std::unique_ptr<File> file;
  std::string path;
};

Result<Opened> OpenFirstOf(const std::vector<std::string>& paths) {
  // Stays the answer for an empty path list; otherwise the last failed attempt is reported.
  Status last = Status::Error(ErrorCode::kFileNotFound);  // "FILE NOT FOUND"
  for (const std::string& path : paths) {
    auto file = Files().Open(path, OpenMode::kReadOnly);
    if (file.ok()) return Opened{std::move(*file), path};
    last = file.status();
  }
  return last;
}

}  // namespace

void HelpSystem::SetFile(std::string_view name, std::string_view default_topic) {
  name_ = HelpFileName(name);
  default_topic_ = TopicName(default_topic);
  loaded_ = false;
  index_ = HelpIndex{};
}

Result<std::unique_ptr<File>> HelpSystem::OpenFirst() {
  if (name_.empty()) return Status::Error(ErrorCode::kFileNotFound);
  auto opened = OpenFirstOf(HelpFileCandidates(name_, places_));
  if (!opened.ok()) return opened.status();
  auto index = ReadHelpIndex(*opened->file);
  if (!index.ok()) return index.status();
  // The members change only once the index has been read, so after a failure the next request
  // starts the whole search again.
  index_ = std::move(*index);
  loaded_ = true;
  name_ = opened->path;
  return std::move(opened->file);
}

Result<std::unique_ptr<File>> HelpSystem::OpenAgain() {
  auto file = Files().Open(name_, OpenMode::kReadOnly);
  if (file.ok()) return file;
  auto opened = OpenFirstOf(HelpFileCandidates(name_, places_));
  if (!opened.ok()) return opened.status();
  name_ = opened->path;
  return std::move(opened->file);
}

int HelpSystem::Request(int row, int col, int width, std::string_view topic) {
  const HelpField field{row < 1 || row > kRows ? 1 : row, col < 1 || col > kCols ? 1 : col, width};
  const std::string start = TopicName(topic);
  // Tested before any file is opened, so this topic gives no message even when the help file is
  // missing.
  if (start == kReturnTopic) return 0;
  const bool first = !loaded_;
  auto file = first ? OpenFirst() : OpenAgain();
  if (!file.ok()) {
    ShowHelpMessage(first ? kNoHelpAvailable : kHelpFileNotFound);
    return 0;
  }
  RunHelpSession(**file, index_, start, field);
  return 0;
}

HelpSystem& Help() {
  static HelpSystem help(SystemHelpPlaces());
  return help;
}

void SetHelpFile(std::string_view name, std::string_view default_topic) {
  Help().SetFile(name, default_topic);
  SetHelpHook([](int row, int col, int width, std::string_view topic) { HelpRequest(row, col, width, topic); });
}

int HelpRequest(int row, int col, int width, std::string_view topic) { return Help().Request(row, col, width, topic); }

}  // namespace lenslog
