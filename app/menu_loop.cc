/*
 * Runs a menu screen by testing the last key first and the completed field second, so the two
 * alert keys act from whichever field was current. `run_through` carries one fact from a
 * Ctrl-Enter pass into the next: leave the menu variable alone.
 */
#include "app/menu_loop.h"

#include <algorithm>

#include "platform/keys.h"
#include "screen/entry.h"
#include "screen/windows.h"

namespace lenslog {
namespace {

enum Field { kEscCatcher = 1, kEscCatcher2 = 2, kMenuField = 3 };

}  // namespace

void RunMenuLoop(std::string& choice, const std::function<void()>& refresh,
                 const std::function<bool(int item)>& choose) {
  bool run_through = false;
  for (;;) {
    BreakCheck();
    // After Ctrl-Enter the variable keeps the item under the bar, where the
    // run-through starts: Ctrl-Enter acts as Enter.
    if (!run_through) std::fill(choice.begin(), choice.end(), ' ');
    // Cleared at once, so one Ctrl-Enter spares the variable for a single pass.
    run_through = false;
    if (refresh) refresh();
    Alert();
    Alert(keys::kCtrlEsc);
    Alert(keys::kCtrlEnter);
    const int field = Accept();
    if (LastKey() == keys::kCtrlEsc) return;
    if (LastKey() == keys::kCtrlEnter) {
      UpdateFields();
      Select(0);
      SelectRunThrough();
      run_through = true;
      continue;
    }
    if (field == kEscCatcher) {
      if (LastKey() == keys::kEsc) return;
    } else if (field == kEscCatcher2) {
      // Esc steps back to field 1, whose own Esc leaves the loop.
      Select(LastKey() == keys::kEsc ? kEscCatcher : kMenuField);
    } else if (field == kMenuField) {
      if (!choose(Choice())) return;
      Select(kMenuField);
    }
  }
}

}  // namespace lenslog
