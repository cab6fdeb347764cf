// A stand-in for the console's menu program, which the demo replaces itself with when it ends: it says
// where it was started from and returns. Install it as /usr/gp2x/gp2xmenu to try the hand-over on a desktop.
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
  std::printf("gp2xmenu: started as %s from %s with %d argument(s)\n", argc > 0 ? argv[0] : "?", cwd, argc - 1);
  return 0;
}
