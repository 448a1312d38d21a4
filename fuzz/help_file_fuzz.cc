// Feeds arbitrary bytes to the help file reader, as a window record of
// either layout and as a whole file: the index and every window it names
// must read or fail, never crash or loop. A window that reads must encode
// and decode back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "help/help_file.h"
#include "platform/files.h"

using namespace lenslog;

namespace {

void CheckRoundTrip(const HelpWindow& w, uint16_t signature) {
  auto again = DecodeHelpWindow(EncodeHelpWindow(w, signature), signature);
  if (!again.ok() || !(*again == w)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (uint16_t signature : {kHelpPairCoded, kHelpByteCoded}) {
    auto w = DecodeHelpWindow({data, size}, signature);
    if (w.ok()) CheckRoundTrip(*w, signature);
  }
  auto fs = NewMemFileSystem();
  {
    auto f = fs->Create("/F.HLP");
    if (!f.ok() || !(*f)->Write(0, data, size).ok()) std::abort();
  }
  auto file = fs->Open("/F.HLP", OpenMode::kReadOnly);
  if (!file.ok()) std::abort();
  auto index = ReadHelpIndex(**file);
  if (!index.ok()) return 0;
  size_t tried = 0;
  for (const HelpIndexEntry& e : index->entries) {
    if (++tried > 64) break;
    auto w = ReadHelpWindow(**file, index->signature, e.offset);
    if (w.ok()) CheckRoundTrip(*w, index->signature);
  }
  return 0;
}
