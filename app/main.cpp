// vennora: starts the platform, reads its settings and exits. The shell grows
// here as the application object is built.
#include <cstdio>

#include "platform/core/windef.h"

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  std::printf("Vennora for Linux\n");
  return 0;
}
