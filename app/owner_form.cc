// UPD_CONTROL: the owner's name and company, record 1 of the control file.
// The names are kept as typed, in lower case too.
#include <string>

#include "app/declarations.h"
#include "app/form_message.h"
#include "app/palette.h"
#include "app/procedures.h"
#include "base/errors.h"
#include "engine/ops/records.h"
#include "picture/picture.h"
#include "platform/keys.h"
#include "screen/entry.h"
#include "screen/screen.h"
#include "screen/windows.h"

namespace lenslog {
namespace {

using enum ElementKind;
using namespace palette;

// Positions in the `data` array of UPD_CONTROL; the two orders must agree. Both text entries share
// the one picture slot.
enum DataSlot : uint16_t { kPictureSlot, kNameSlot, kCompanySlot };

// The kEntry elements are numbered from 1 in the order they stand here, and Field relies on it:
// the entries without a variable are 1 and 4, the name is 2 and the company 3. Moving or adding an
// entry means changing Field too.
constexpr Element kOwnerElements[] = {
    {.kind = kColourArea, .colour = kBlackOnCyan, .row = 2, .col = 2, .rows = 4, .cols = 58},
    {.kind = kText, .options = kStoredText | kRunLength, .colour = kBrightBlue, .row = 1, .col = 1,
     .text = "\xDA\xFF\xC4\x3A\xBF"},
    {.kind = kRepeat, .down = 4, .across = 2, .col_step = 59},
    {.kind = kText, .options = kStoredText, .colour = kBrightBlue, .row = 2, .col = 1, .repeat = 2,
     .text = "\xB3"},
    {.kind = kText, .options = kStoredText | kRunLength, .colour = kBrightBlue, .row = 6, .col = 1,
     .text = "\xC0\xFF\xC4\x3A\xD9"},
    {.kind = kText, .options = kStoredText, .colour = kBlackOnCyan, .row = 3, .col = 2,
     .text = "  Your Name   :"},
    {.kind = kText, .options = kStoredText, .colour = kBlackOnCyan, .row = 4, .col = 2,
     .text = "  Your Company:"},
    {.kind = kEntry, .row = 5, .col = 5},
    {.kind = kEntry, .options = kLeftJustify | kSelectedReverse, .colour = kBlackOnCyan, .row = 3,
     .col = 17, .selected_colour = kBlackOnCyan, .picture = Slot(kPictureSlot),
     .variable = Slot(kNameSlot)},
    {.kind = kEntry, .options = kLeftJustify | kSelectedReverse, .colour = kBlackOnCyan, .row = 4,
     .col = 17, .selected_colour = kBlackOnCyan, .picture = Slot(kPictureSlot),
     .variable = Slot(kCompanySlot)},
    {.kind = kEntry, .row = 4, .col = 57},
};

constexpr ScreenDecl kOwnerScreen{.colour = kBrightBlue,
                                  .rows = 6,
                                  .cols = 60,
                                  .help = Txt("CONTROL"),
                                  .elements = kOwnerElements};

// The company, field 3, has no name here because no step acts on it.
enum Field { kStartField = 1, kNameField = 2, kWriteField = 4 };

// Adds or changes the record; a failure other than a duplicate key stops
// the program, and going on from the stop counts as written. Returns false
// when the name must be entered again.
bool WriteOwner() {
  const bool adding = ACTION == action::kAdd;
  if (adding) Add(CON_FILE);
  else Put(CON_FILE);
  // Tested ahead of other errors because the operator can mend this one in the form. The message
  // is set after this pass's SetModeMessage, so the error text is the later of the two when the
  // loop comes round to CentreMessage.
  if (LastError() == ErrorCode::kCreatesDuplicateKey) {
    SetMessage(ErrorText());
    Select(kNameField);
    return false;
  }
  if (!ErrorText().empty()) {
    Stop("Error: " + std::string(ErrorText()) + " " +
         (adding ? "Adding to CONTROL" : "Changing CONTROL"));
  }
  // Marks the record as written. Leaving by Esc or Ctrl-Esc skips this, so ACTION then still holds
  // the add or change value.
  ACTION = 0;
  return true;
}

}  // namespace

void UPD_CONTROL() {
  const Operand data[] = {&pictures::Text40(), Var::Text(CON.NAME), Var::Text(CON.COMPANY)};
  Screen screen = Screen::Open(kOwnerScreen, data);
  HideCursor();
  Get(CON_FILE, 1);
  // The lookup picks the mode WriteOwner follows: no error text means record 1 was read and will
  // be changed, otherwise it is added.
  ACTION = ErrorText().empty() ? action::kChange : action::kAdd;
  DisplayFields();
  for (;;) {
    BreakCheck();
    CentreMessage();
    Alert();
    Alert(keys::kCtrlEnter);
    Alert(keys::kCtrlEsc);
    const int field = Accept();
    BreakCheck();
    if (LastKey() == keys::kCtrlEsc) return;
    SetModeMessage();
    if (LastKey() == keys::kCtrlEnter) {
      // The entry being typed is taken first, then the run-through goes over the fields from the
      // start, so that the record is written through kWriteField as in ordinary entry.
      UpdateFields();
      Select(0);
      SelectRunThrough();
      continue;
    }
    if (field == kStartField && LastKey() == keys::kEsc) return;
    // On false the loop goes on, at the name field WriteOwner selected.
    if (field == kWriteField && WriteOwner()) return;
  }
}

}  // namespace lenslog
