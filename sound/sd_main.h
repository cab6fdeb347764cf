// The sound device table: the operation slots through which the loader, the replayer and the driver reach
// the output. A device's init function fills them; nothing may call a slot before that.
#pragma once
#include <cstdint>

extern void (*sd_init)();
extern void (*sd_start)();
extern void (*sd_stop)();
extern void (*sd_shutdown)();
// Registers sample `index` (data not owned, readable up to max(length, loopend) + 1); gives 1.
extern int (*sd_getsample)(int index, int8_t* data, int length, int loopstart, int loopend, int looping);
extern void (*sd_selectchannel)(int channel);
extern void (*sd_setsample)(int index);
extern void (*sd_setvolume)(int volume);
extern void (*sd_setpanning)(int panning);
extern void (*sd_setoffset)(uint32_t offset);
extern void (*sd_setamigaperiod)(int period);
extern void (*sd_setmainvolume)(int volume);
extern void (*sd_setactivechannels)(int count);

// "" until a device is chosen / until an error.
extern const char* sd_devicename;
extern const char* sd_errorstr;
