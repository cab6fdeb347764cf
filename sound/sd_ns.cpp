// The silent device: device operations that do nothing; the channel operations still reach the mixer's settings.
#include "sd_ns.h"

#include "sd_main.h"
#include "sd_mix.h"

// The mixer is never initialised with this device: nothing is ever mixed.
static void ns_init() {}
static void ns_dummyfunction() {}

int sd_ns_init() {
  sd_init = ns_init;
  sd_shutdown = ns_dummyfunction;
  sd_start = ns_dummyfunction;
  sd_stop = ns_dummyfunction;
  sd_mix_setfunctions();
  sd_devicename = "Mild Hush NoSound Device 2.0c";
  return 1;
}
