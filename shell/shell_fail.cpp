// The demo's messages on standard error, after the program's name.
#include "shell_fail.h"
#include <cstdio>

namespace {
const char* program_name = "jiverocket";
}  // namespace

void shell_set_program_name(const char* name) { program_name = name; }

const char* shell_program_name() { return program_name; }

int shell_fail(const char* what, const char* why) {
  std::fprintf(stderr, "%s: %s: %s\n", program_name, what, why);
  return 1;
}
