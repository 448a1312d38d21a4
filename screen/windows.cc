// Putting the run-time windows in place of the plain fallbacks.
#include <string>

#include "platform/files.h"
#include "platform/halt.h"
#include "screen/windows.h"

namespace lenslog {

void InstallRuntimeWindows() {
  SetHaltWindow(ShowHaltWindow);
  SetDeviceFaultPrompt([](const DeviceFault& fault) {
    CriticalError e;
    // A CriticalError describes a disk unless this is set.
    e.device = true;
    e.device_name = std::string(fault.device);
    e.code = fault.dos_error;
    e.cause = fault.cause;
    e.setting = std::string(fault.setting);
    return CriticalErrorPrompt(e);
  });
  SetDiskWriteFaultPrompt([](int os_errno) {
    // The caller gets a plain yes or no: true for Retry, false for any other answer that comes
    // back.
    return CriticalErrorPrompt(DiskWriteError(os_errno)) == DeviceAnswer::kRetry;
  });
}

}  // namespace lenslog
