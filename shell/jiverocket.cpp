// The demo's entry point.
#include "host.h"
#include "shell_startup.h"
#include "shell_loop.h"

int main(int argc, char** argv) {
  if (int r = shell_parse_options(argc, argv); r >= 0) return r;
  shell_catch_signals();  // before SDL starts, which then leaves SIGINT and SIGTERM to the demo
  if (shell_check_display()) return 1;
  if (shell_startup(argc, argv)) return 1;
  while (!shell_frame()) {
  }
  return shell_exit();
}
