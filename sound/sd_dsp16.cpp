// The SDL audio device (placeholder until the real one lands).
#include "sd_dsp16.h"
#include "sd_main.h"

int sd_dsp16_init(int) {
  sd_errorstr = "SDL audio error";
  return 0;
}
