// The demo's messages on standard error: one line each, after the program's name.
#pragma once

// The name that start-up messages begin with ("jiverocket" unless set).
void shell_set_program_name(const char* name);
// The name set by shell_set_program_name, "jiverocket" unless set.
const char* shell_program_name();
// Prints "NAME: what: why" on standard error, NAME as set above; gives 1.
int shell_fail(const char* what, const char* why);
