// The silent device (placeholder until the real one lands).
#include "sd_ns.h"
#include "sd_main.h"

int sd_ns_init() {
  sd_devicename = "Mild Hush NoSound Device 2.0c";
  return 1;
}
