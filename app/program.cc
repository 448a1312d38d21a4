/*
 * Readies screen, help and data files under a colour override, dropped before the main menu.
 */
#include "app/program.h"

#include "app/procedures.h"
#include "help/help.h"
#include "screen/colour.h"
#include "screen/screen.h"

namespace lenslog {

void ProgramBody() {
  SetColourOverride(7, 0);
  Blank();
  SetHelpFile("LENSLG.HLP");
  G_OPENFILES();
  DropColourOverride();
  MAIN();
}

}  // namespace lenslog
