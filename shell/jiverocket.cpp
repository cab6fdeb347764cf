// The demo's entry point.
#include "main.h"

int main(int argc, char** argv) {
  if (shell_startup(argc, argv)) return 1;
  while (!shell_frame()) {
  }
  return shell_exit();
}
