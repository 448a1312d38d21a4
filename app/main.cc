// The program: Lenslog runs on the data files of the current directory.
#include <cstdio>

int main() {
  std::printf("Lenslog: the screens are not built yet.\n");
  return 0;
}
