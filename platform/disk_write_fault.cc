// The prompt a refused disk write goes through.
#include <cerrno>

#include "platform/files.h"

namespace lenslog {
namespace {

DiskWriteFaultPrompt& Prompt() {
  static DiskWriteFaultPrompt prompt;
  return prompt;
}

}  // namespace

void SetDiskWriteFaultPrompt(DiskWriteFaultPrompt prompt) { Prompt() = std::move(prompt); }

bool RetryDiskWrite(int os_errno) {
  if (os_errno != EIO && os_errno != EROFS) return false;
  return Prompt() && Prompt()(os_errno);
}

}  // namespace lenslog
