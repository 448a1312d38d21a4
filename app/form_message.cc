/*
 * Centring and the mode texts both write MESSAGE through SetMessage, which replaces the whole
 * field.
 */
#include "app/form_message.h"

#include <algorithm>
#include <cstring>

#include "app/declarations.h"
#include "screen/centre.h"

namespace lenslog {

void SetMessage(std::string_view text) {
  const size_t n = std::min(text.size(), sizeof MESSAGE);
  // Blanks go in first, so a shorter text leaves nothing of the old one; text must not view
  // MESSAGE itself.
  std::memset(MESSAGE, ' ', sizeof MESSAGE);
  std::memcpy(MESSAGE, text.data(), n);
}

void CentreMessage() { SetMessage(Centre(std::string_view(MESSAGE, sizeof MESSAGE), int(sizeof MESSAGE))); }

void SetModeMessage() {
  switch (ACTION) {
    case 1: SetMessage("Record will be Added"); break;
    case 2: SetMessage("Record will be Changed"); break;
    case 3: SetMessage("Press Enter to Delete"); break;
    default: break;
  }
}

}  // namespace lenslog
