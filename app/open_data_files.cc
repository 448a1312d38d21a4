// Opening the data files at start-up, with their recovery and their stops.
#include <string>
#include <string_view>

#include "app/declarations.h"
#include "app/program.h"
#include "base/errors.h"
#include "engine/format/memofile.h"
#include "engine/ops/build.h"
#include "engine/ops/open.h"
#include "platform/display.h"
#include "screen/centre.h"
#include "screen/colour.h"
#include "screen/screen.h"
#include "screen/windows.h"

namespace lenslog {
namespace {

constexpr int kNoticeRow = 25;
constexpr int kNoticeWidth = 80;

std::string TrimmedName(const DataFile& file) {
  std::string_view name = file.decl().dos_name;
  const size_t end = name.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view{} : name.substr(0, end + 1));
}

// The notice is shown at once: opening, creating and building do not wait
// for keys, and a rebuild of a large file takes a while.
void Notice(std::string_view text) {
  Show(kNoticeRow, 1, Centre(text, kNoticeWidth));
  CurrentDisplay().Present();
}

// A file that cannot be made usable ends the program from the stop prompt:
// continuing only shows the prompt again.
[[noreturn]] void StopForever(const std::string& message) {
  for (;;) Stop(message);
}

std::string WithError(std::string_view what, const std::string& name) {
  return std::string(what) + name + " - Error: " + std::string(ErrorText());
}

void Rebuild(DataFile& file, const std::string& name) {
  SetColourOverride(0, 7);
  Notice("REBUILDING KEY FILES FOR " + name);
  Build(file);
  if (!ErrorText().empty()) StopForever(WithError("Cannot Build ", name));
  SetColourOverride(7, 0);
  Blank(kNoticeRow, 1, 1, kNoticeWidth);
}

}  // namespace

void G_OPENFILES2(DataFile& file) {
  const std::string name = TrimmedName(file);
  Notice("OPENING FILE: " + name);
  Open(file);
  if (ErrorText().empty()) return;
  switch (LastError()) {
    // A damaged key file is built again like a missing one: keys are made
    // from the records, so nothing is lost. (The open halts on a damaged
    // data or memo file; a 38 it returns is a key file's.)
    case ErrorCode::kInvalidKeyFile:
    case ErrorCode::kKeyFileMustBeRebuilt:
      Rebuild(file, name);
      return;
    case ErrorCode::kFileNotFound:
      Create(file);
      if (ErrorText().empty()) return;
      StopForever(WithError("Cannot Create ", name));
    case ErrorCode::kMemoFileNotFound:
      StopForever("Cannot Open Memo File for " + name + std::string(ErrorText()));
    default:
      StopForever(WithError("Cannot Open ", name));
  }
}

void G_OPENFILES() {
  G_OPENFILES2(ITM_FILE);
  G_OPENFILES2(CON_FILE);
  Blank();
}

}  // namespace lenslog
