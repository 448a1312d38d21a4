// Putting the run-time windows in place of the plain fallbacks.
#include <string>

#include "runtime/halt.h"
#include "runtime/windows.h"

namespace lenslog {

void InstallRuntimeWindows() {
  SetHaltWindow(ShowHaltWindow);
  SetDeviceFaultPrompt([](const DeviceFault& fault) {
    CriticalError e;
    e.device = true;
    e.device_name = std::string(fault.device);
    e.code = fault.dos_error;
    return CriticalErrorPrompt(e);
  });
}

}  // namespace lenslog
