// The message of the forms: MESSAGE (app/declarations.h) holds the text a
// form shows on its message line, centred in its 30 characters.
#pragma once

#include <string_view>

namespace lenslog {

// MESSAGE := the text, cut or padded to 30 characters.
void SetMessage(std::string_view text);
// MESSAGE := MESSAGE centred: its blanks taken off, the odd blank before it.
void CentreMessage();
// The text of the mode ACTION names: "Record will be Added" (1), "Record
// will be Changed" (2), "Press Enter to Delete" (3); MESSAGE is left as it
// is for any other value.
void SetModeMessage();

}  // namespace lenslog
