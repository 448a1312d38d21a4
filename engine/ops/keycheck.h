// The integrity check of a key file: walks every level of the tree and
// compares what it finds with the invariants the key maintenance keeps.
#pragma once

#include <string>

#include "engine/format/keyfile.h"

namespace lenslog {

// Empty when the tree is sound, else the first fault found:
// - each level is a chain from its leftmost node with matching next and
//   previous links, and it holds exactly the children of the level above in
//   their order;
// - each interior entry carries its child's greatest value and the child
//   names the node as its parent; the root has no links and no parent;
// - the leaf chain runs through all entries in strictly rising order and the
//   header's entries, last leaf, first and last record agree with it;
// - every node of the file that the tree does not use is all zeros.
// A node that cannot be read is a fault; read_failure, when given, receives
// the first such read's failure (Ok when every read succeeded).
std::string CheckKeyFile(KeyFile& kf, Status* read_failure = nullptr);

}  // namespace lenslog
