// The two maintenance notices of the utilities menu. Each puts its one-line
// notice on the screen, rings the bell once and runs its operation on the
// equipment file; the notice goes when the operation returns. Neither asks,
// shows progress or reports a result: a failing BUILD or PACK halts as the
// record engine does.
//
//   INDEXMENU  " Rebuilding Keys & Indexes ... "  BUILD of every equipment key
//   PARKMENU   " Optimizing Lenslog "             PACK of the equipment file
#pragma once

namespace lenslog {

void INDEXMENU();
void PARKMENU();

}  // namespace lenslog
