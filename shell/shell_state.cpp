// The demo's shared state, defined once.
#include "shell_state.h"

// The x86-64 ABI gives a global array of 16 bytes or more an alignment of 16, and code that sees only the
// header's declaration may rely on it (clang stores to these with aligned vector moves): the definitions
// must not ask for less. Word loads of the presentation need 4.
alignas(16) uint8_t buf[chunky_size];
alignas(16) uint8_t puh[chunky_size];
uint8_t* dest = buf;
SDL_Surface* scr;
int32_t tid;
int quit_flag;
