// The silent device: fills the device table with operations that play nothing.
#pragma once

// Always 1.
int sd_ns_init();
