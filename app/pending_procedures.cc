// Stand-ins for the procedures whose screens have not landed yet: each
// returns at once. An engineer landing one of them deletes its line here.
#include "app/procedures.h"

namespace lenslog {

void OPT_MENU() {}

}  // namespace lenslog
