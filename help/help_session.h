// One help request on the display: the windows shown one after the other as
// the operator follows references and comes back, and the message box.
#pragma once

#include <string>
#include <string_view>

#include "help/help_file.h"
#include "platform/files.h"

namespace lenslog {

// The message box texts.
inline constexpr std::string_view kNoHelpAvailable = "No help is available";
inline constexpr std::string_view kHelpFileNotFound = "Help file cannot be found";
inline constexpr std::string_view kNoHelpForTopic = "No help for this topic can be found";

// The topic that shows nothing, as a TopicName.
inline constexpr std::string_view kReturnTopic = "RETURN  ";

struct HelpField {
  int row = 1;  // 1..25
  int col = 1;  // 1..80
  int width = 0;
};

// Shows the window named `start` (a TopicName) and runs its keys until the
// help closes; then the display is as it was before. References followed
// are remembered in the index entries.
void RunHelpSession(File& file, HelpIndex& index, const std::string& start, HelpField field);

// A message box of 3 rows by 40 columns at row 9, column 20 in the run
// time's window colour, with a beep; it closes with Esc, Enter, PgDn, Ctrl-Esc,
// Ctrl-Enter or Ctrl-Q and leaves the display as it was.
void ShowHelpMessage(std::string_view text);

}  // namespace lenslog
