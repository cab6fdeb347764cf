// The sound device table and its two text globals.
#include "sd_main.h"

// Holds the output device's operations as global function pointers, null at start, so a slot must
// be filled before anything calls through it.
void (*sd_init)() = nullptr;
void (*sd_start)() = nullptr;
void (*sd_stop)() = nullptr;
void (*sd_shutdown)() = nullptr;
// sd_mix_setfunctions points this slot and the eight after it at the software mixer, but leaves
// the four above untouched.
int (*sd_getsample)(int, int8_t*, int, int, int, int) = nullptr;
void (*sd_selectchannel)(int) = nullptr;
void (*sd_setsample)(int) = nullptr;
void (*sd_setvolume)(int) = nullptr;
void (*sd_setpanning)(int) = nullptr;
void (*sd_setoffset)(uint32_t) = nullptr;
void (*sd_setamigaperiod)(int) = nullptr;
void (*sd_setmainvolume)(int) = nullptr;
void (*sd_setactivechannels)(int) = nullptr;

const char* sd_devicename = "";
const char* sd_errorstr = "";
