// Prints the running program's path as the seam gives it (SystemOutside::ExeName) once the
// file named by its second argument exists, so a test can replace the executable meanwhile;
// creates the file named by its first argument when it runs.
#include <unistd.h>

#include <cstdio>

#include "vcl/Outside.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  if (std::FILE* ready = std::fopen(argv[1], "w")) std::fclose(ready);
  for (int i = 0; i < 1000 && access(argv[2], F_OK) != 0; ++i) usleep(10000);
  std::printf("%s\n", vcl::outside().ExeName().c_str());
  return 0;
}
