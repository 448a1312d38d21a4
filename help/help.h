// Context help: the help-file statement and the help request that F1 makes
// from the key reading of the screens.
//
// The help file's index is loaded on the first request and kept for the
// run; the file itself is opened for each request and closed afterwards. A
// request shows the window of its topic over the display, lets the operator
// follow cross-references (and come back with PgUp), and restores exactly
// what it covered when it closes. Keys come from Keys(), cells go to
// Video(), files come from Files().
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "help/help_file.h"
#include "help/help_search.h"
#include "help/help_session.h"

namespace lenslog {

class HelpSystem {
 public:
  explicit HelpSystem(HelpPlaces places) : places_(std::move(places)) {}

  // The help-file statement: names the file (".HLP" added when it has no
  // extension) and the default topic (cut or padded to 8, upper case);
  // closes the file and discards its index.
  void SetFile(std::string_view name, std::string_view default_topic = {});
  // The name as given, or, once the file was found, the path it was found by.
  const std::string& file_name() const { return name_; }
  const std::string& default_topic() const { return default_topic_; }

  // Shows the help of `topic` for the field at row, col of `width` columns
  // and returns 0 when it has closed. A row outside 1-25 and a column
  // outside 1-80 count as 1. The topic "RETURN" shows nothing.
  int Request(int row, int col, int width, std::string_view topic);

  // The loaded index, or nullptr while the file is closed.
  const HelpIndex* index() const { return loaded_ ? &index_ : nullptr; }

 private:
  Result<std::unique_ptr<File>> OpenFirst();
  Result<std::unique_ptr<File>> OpenAgain();

  HelpPlaces places_;
  std::string name_;
  std::string default_topic_ = std::string(kTopicSize, ' ');
  bool loaded_ = false;
  HelpIndex index_;
};

// The program's help, looking in SystemHelpPlaces().
HelpSystem& Help();

// The help-file statement and the help request on Help(). The statement
// also makes F1 in the key reading of the screens (screen/entry.h) call
// HelpRequest with the current field and topic.
void SetHelpFile(std::string_view name, std::string_view default_topic = {});
int HelpRequest(int row, int col, int width, std::string_view topic);

}  // namespace lenslog
