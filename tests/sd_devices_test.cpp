// Tests of the sound device table as the SDL audio device (dummy driver) and the silent device fill it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cool_mzx.h"
#include "sd_dsp16.h"
#include "sd_main.h"
#include "sd_mix.h"
#include "sd_ns.h"

namespace {

void clear_table() {
  sd_init = nullptr;
  sd_start = nullptr;
  sd_stop = nullptr;
  sd_shutdown = nullptr;
  sd_getsample = nullptr;
  sd_selectchannel = nullptr;
  sd_setsample = nullptr;
  sd_setvolume = nullptr;
  sd_setpanning = nullptr;
  sd_setoffset = nullptr;
  sd_setamigaperiod = nullptr;
  sd_setmainvolume = nullptr;
  sd_setactivechannels = nullptr;
  sd_devicename = "";
  sd_errorstr = "";
}

// A callback of the test's own: the device must hand SDL exactly what its caller gave it.
void test_callback(void*, Uint8*, int) {}

bool table_is_empty() {
  return !sd_init && !sd_start && !sd_stop && !sd_shutdown && !sd_getsample && !sd_selectchannel && !sd_setsample &&
         !sd_setvolume && !sd_setpanning && !sd_setoffset && !sd_setamigaperiod && !sd_setmainvolume &&
         !sd_setactivechannels;
}

void expect_channel_slots_lead_to_the_mixer() {
  EXPECT_EQ(&mix_getsample, sd_getsample);
  EXPECT_EQ(&mix_selectchannel, sd_selectchannel);
  EXPECT_EQ(&mix_setsample, sd_setsample);
  EXPECT_EQ(&mix_setvolume, sd_setvolume);
  EXPECT_EQ(&mix_setpanning, sd_setpanning);
  EXPECT_EQ(&mix_setoffset, sd_setoffset);
  EXPECT_EQ(&mix_setamigaperiod, sd_setamigaperiod);
  EXPECT_EQ(&mix_setmainvolume, sd_setmainvolume);
  EXPECT_EQ(&mix_setactivechannels, sd_setactivechannels);
  mix_channels[2].volume = 0;
  sd_selectchannel(2);
  sd_setvolume(41);
  EXPECT_EQ(41, mix_channels[2].volume);
}

class SoundDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_table();
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // never a real sound card, however the test is started
  }
  void TearDown() override {
    SDL_Quit();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
};

TEST_F(SoundDevices, SdlDeviceAsksForTheFormatOfItsRate) {
#ifdef JR_ONE_THREAD
  GTEST_SKIP() << "needs SDL's audio thread, which the console build's SDL (no threads) cannot start";
#endif
  struct Case {
    int rate;
    Uint16 format;
    Uint32 size;  // bytes of one 2048-sample buffer, as SDL computes it
  } cases[] = {{44100, AUDIO_S16LSB, 4096}, {22050, AUDIO_U8, 2048}, {44099, AUDIO_U8, 2048}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    clear_table();
    ASSERT_EQ(0, SDL_Init(SDL_INIT_AUDIO)) << SDL_GetError();
    ASSERT_EQ(1, sd_dsp16_init(c.rate, test_callback));
    const SDL_AudioSpec& w = sd_dsp16_wanted();
    EXPECT_EQ(c.rate, w.freq);
    EXPECT_EQ(c.format, w.format);
    EXPECT_EQ(1, w.channels);
    EXPECT_EQ(2048, w.samples);
    EXPECT_EQ(c.size, w.size);
    EXPECT_EQ(&test_callback, w.callback);
    EXPECT_EQ(nullptr, w.userdata);
    EXPECT_EQ(SDL_AUDIO_PAUSED, SDL_GetAudioStatus());
    EXPECT_STREQ("SDL audio", sd_devicename);
    EXPECT_STREQ("", sd_errorstr);
    ASSERT_TRUE(sd_init && sd_start && sd_stop && sd_shutdown);
    expect_channel_slots_lead_to_the_mixer();

    // sd_init prepares the mixer at the device's rate; start and stop leave the device as it is.
    sd_mix_rate = 1;
    mix_channels[5].panning = 3;
    sd_init();
    EXPECT_EQ(c.rate, sd_mix_rate);
    EXPECT_EQ(127, mix_channels[5].panning);
    sd_start();
    sd_stop();
    EXPECT_EQ(SDL_AUDIO_PAUSED, SDL_GetAudioStatus());
    sd_shutdown();
    EXPECT_EQ(SDL_AUDIO_STOPPED, SDL_GetAudioStatus());
    SDL_Quit();
  }
}

TEST_F(SoundDevices, SdlDeviceThatCannotOpenLeavesTheTableEmpty) {
  setenv("SDL_AUDIODRIVER", "no_such_audio_driver", 1);
  SDL_Init(SDL_INIT_AUDIO);  // fails with that driver, and so does the opening
  EXPECT_EQ(0, sd_dsp16_init(44100, test_callback));
  EXPECT_STREQ("SDL audio error", sd_errorstr);
  EXPECT_STREQ("", sd_devicename);
  EXPECT_TRUE(table_is_empty());
}

TEST_F(SoundDevices, DriverOpensTheSdlDeviceWithItsCallback) {
#ifdef JR_ONE_THREAD
  GTEST_SKIP() << "needs SDL's audio thread, which the console build's SDL (no threads) cannot start";
#endif
  ASSERT_EQ(0, SDL_Init(SDL_INIT_AUDIO)) << SDL_GetError();
  std::ungetc('\n', stdin);  // the word the demo itself pushes back before mzx_init
  std::ungetc('2', stdin);
  ASSERT_EQ(1, mzx_init());
  const SDL_AudioSpec& w = sd_dsp16_wanted();
  EXPECT_EQ(44100, w.freq);
  EXPECT_EQ(AUDIO_S16LSB, w.format);
  EXPECT_EQ(&mix_newhand, w.callback);
  EXPECT_STREQ("SDL audio", sd_devicename);
  SDL_CloseAudio();
}

TEST_F(SoundDevices, SilentDeviceTouchesNeitherSdlNorTheMixer) {
  EXPECT_EQ(1, sd_ns_init());
  EXPECT_STREQ("Mild Hush NoSound Device 2.0c", sd_devicename);
  EXPECT_STREQ("", sd_errorstr);
  ASSERT_TRUE(sd_init && sd_start && sd_stop && sd_shutdown);
  EXPECT_EQ(sd_start, sd_stop);
  EXPECT_EQ(sd_start, sd_shutdown);
  expect_channel_slots_lead_to_the_mixer();
  sd_mix_rate = 12345;
  mix_channels[5].panning = 3;
  sd_init();
  sd_start();
  sd_stop();
  sd_shutdown();
  EXPECT_EQ(12345, sd_mix_rate);
  EXPECT_EQ(3, mix_channels[5].panning);
  EXPECT_EQ(0u, SDL_WasInit(SDL_INIT_EVERYTHING));
  sd_mix_rate = 44100;
}

}  // namespace
