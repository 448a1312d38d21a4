/*
 * Holds the shared screen in a function-local static, built on first use.
 */
#include "platform/video.h"

namespace lenslog {

VideoMemory& Video() {
  static VideoMemory video;
  return video;
}

}  // namespace lenslog
