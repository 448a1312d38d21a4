// The program body and the opening of the data files: what runs between
// the run time's preparation (app/startup.h) and the end of the
// program.
//
// Every data file is opened in the data directory (engine/format/file_names.h).
// A missing data file is created without asking; key files that are
// missing or must be rebuilt are built again with a notice on row 25. A
// file that cannot be made usable never reaches the main menu: the stop
// prompt is shown again and again until the operator quits with Esc.
#pragma once

#include "engine/format/datafile.h"

namespace lenslog {

// Clears the screen in white on black, names the help file "LENSLG.HLP",
// opens both data files and runs the main menu with the screens' own
// colours. Returns when the operator leaves the main menu.
void ProgramBody();

// Opens the equipment file, then the control file, and clears the screen.
void G_OPENFILES();

// Opens one data file or makes it usable, or stops the program.
// REQUIRES: the colour override is set (the notices on row 25 are drawn in
// it).
void G_OPENFILES2(DataFile& file);

}  // namespace lenslog
