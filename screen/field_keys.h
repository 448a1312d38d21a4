// How the fields read their keys: the last key and choice, the alert keys,
// the insert mode, F1 handed to the help, and the display blanked out while
// no key comes. The entry loop (screen/entry.h) and every field kind share
// this state.
#pragma once

#include <functional>
#include <string_view>

#include "platform/keys.h"

namespace lenslog {

// The code of the last key read, before alert translation; 0 after a
// screen is opened, after SelectRunThrough() and at start.
KeyCode LastKey();
// Sets the last key code to 0, as opening a screen does: a screen whose
// procedure has called another before its loop starts then begins as if
// just opened, whichever key ended the other.
void ClearLastKey();
// The item or cell chosen in the last menu or list field; 0 otherwise.
int Choice();

// Alert keys: while a field waits, a key in one of up to 16 ranges ends the
// field as Enter would; LastKey() keeps the real key. Alert() clears the
// ranges; a range may be given in either order; a 17th range is ignored.
void Alert();
void Alert(KeyCode key);
void Alert(KeyCode low, KeyCode high);

// The insert mode: one program-wide switch, toggled by Ins in any entry
// field or text box and shown by the cursor's shape. The program starts in
// insert mode (number fields then start in calculator entry; the fields
// that want typing over force overwrite).
bool InsertMode();
void SetInsertMode(bool on);

// Reads one key for a field: blanks the display after the blank-out time
// (the key that wakes it is discarded), hands F1 and Shift-F1 to the help
// hook when the current help topic is not blank, records the last key code
// and turns alert keys into Enter (setting AlertEnded()).
KeyCode ReadFieldKey();
// Whether the last key read for a field was an alert key.
bool AlertEnded();

// The help topic of the field being run (or of the screen).
std::string_view CurrentHelpTopic();

// What F1 calls: the position and width of the current field and the
// current topic. Until a hook is set F1 with a topic is consumed and does
// nothing.
using HelpHook = std::function<void(int row, int col, int width, std::string_view topic)>;
void SetHelpHook(HelpHook hook);

// The display blank-out time in minutes; 0 (the default) never blanks.
void SetBlankOutMinutes(int minutes);

}  // namespace lenslog
