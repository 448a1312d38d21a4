// The loop of a menu screen whose fields are two pseudo-fields that serve
// the Esc exit (fields 1 and 2) and then the menu (field 3).
//
// Each pass blanks the menu variable, runs `refresh` (the figures a screen
// takes anew), sets the alert keys Ctrl-Esc and Ctrl-Enter and runs the
// entry loop. Ctrl-Esc leaves at once; Ctrl-Enter takes the fields into their
// variables and runs through them again, so that it runs the item under
// the bar as Enter would; Esc, which the menu hands back to
// the pseudo-fields, leaves; an item chosen in the menu runs `choose`, which
// returns false to leave, and the menu is entered again.
//
// REQUIRES: the menu's screen is open and current, `choice` is the menu
// field's variable.
#pragma once

#include <functional>
#include <string>

namespace lenslog {

void RunMenuLoop(std::string& choice, const std::function<void()>& refresh,
                 const std::function<bool(int item)>& choose);

}  // namespace lenslog
