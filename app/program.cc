#include "app/program.h"

#include "app/procedures.h"
#include "screen/colour.h"
#include "screen/help.h"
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
