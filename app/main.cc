// The program: Lenslog runs on the data files of the current directory.
#include <cstdio>

#include "runtime/startup.h"

int main(int argc, char** argv) {
  lenslog::PrepareRunTime(argc, argv);
  std::printf("Lenslog: the screens are not built yet.\n");
  return 0;
}
