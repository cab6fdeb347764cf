// The music driver: chooses the device, schedules the replayer's ticks inside the audio callback or a timer.
#include "cool_mzx.h"
#include "cool_mzx_internal.h"
#include "pt.h"
#include "sd_dsp16.h"
#include "sd_main.h"
#include "sd_mix.h"
#include "sd_ns.h"
#include <SDL.h>
#include <atomic>
#include <thread>
#include <cstdio>

// The browser's SDL has no repeating timer: there the front end runs the silent device's clock through
// mzx_poll once a frame.
#if defined(__EMSCRIPTEN__)
static constexpr bool sdl_timers = false;
#else
static constexpr bool sdl_timers = true;
// The silent device's timer: SDL rounds intervals up to 10 ms, so it wakes every 10 ms and runs the ticks
// that the clock says are due instead of one tick per wake.
static constexpr uint32_t silent_timer_ms = 10;
#endif

int laite = 0;
int screenHz = 47;
int jacaja = 21;
int tix = 0;
int luku = 0;
int32_t aikaa_siita_kun_viimeksi_tavattu[32] = {
    999999, 999999, 999999, 999999, 999999, 999999, 999999, 999999, 999999, 999999, 999999,
    999999, 999999, 999999, 999999, 999999, 999999, 999999, 999999, 999999, 999999, 999999,
    999999, 999999, 999999, 999999, 999999, 999999, 999999, 999999, 999999, 999999};
mzx_handler callbacks[1024];
int cbhandles[1024];
int callbackcount = 0;
int curhandle = 1;
static uint64_t silent_ticks_played = 0;
static bool silent_clock_running = false;  // the silent device's ticks are due by the clock
static bool laite_is_offline = false;       // mzx_open_offline: no device, no clock of SDL's

// The ticks' history, written by the ticking thread and read by any: a ring of (first sample, position),
// the number of ticks recorded, the samples handed out with the time of that, and a sequence count that is
// odd while any of them is being written, so a reader that overlapped a write reads again. All of it 32-bit
// words, which every target stores atomically. The words themselves are stored with release and loaded with
// acquire: a reader that saw one new word then sees the odd count that came before it (no fences, which
// ThreadSanitizer cannot follow).
static constexpr uint32_t history_size = 128;
static constexpr int32_t before_first_tick = -37;  // the position mzx_get leaves: row 63 of position -1
struct tick_record {
  std::atomic<uint32_t> start;
  std::atomic<int32_t> position;
};
static tick_record history[history_size];
static std::atomic<uint32_t> history_count{0};
static std::atomic<uint32_t> history_sequence{0};
static std::atomic<uint32_t> samples_out{0};
static std::atomic<uint32_t> samples_out_ticks{0};

static void forget_history() {
  history_count.store(0, std::memory_order_relaxed);
  samples_out.store(0, std::memory_order_relaxed);
  samples_out_ticks.store(0, std::memory_order_relaxed);
}

// Brackets a write of the history (the ticking thread only).
static void begin_write() {
  history_sequence.store(history_sequence.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}
static void end_write() {
  history_sequence.store(history_sequence.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}
// Runs `read` until it did not overlap a write; it loads the words it needs with acquire.
template <typename F>
static void read_history(F read) {
  for (;;) {
    const uint32_t seq = history_sequence.load(std::memory_order_acquire);
    if (seq & 1) {  // a write is under way; it is a few stores long
      std::this_thread::yield();
      continue;
    }
    read();
    if (history_sequence.load(std::memory_order_relaxed) == seq) return;
  }
}

// The tick that begins at output sample `start` has just been played by the replayer.
static void record_tick(uint32_t start) {
  const uint32_t n = history_count.load(std::memory_order_relaxed);
  begin_write();
  tick_record& r = history[n % history_size];
  r.start.store(start, std::memory_order_release);
  r.position.store(pt_position.load(std::memory_order_relaxed), std::memory_order_release);
  history_count.store(n + 1, std::memory_order_release);
  end_write();
}

// Starts (or with false stops) the SDL timer of the silent device, where SDL has one.
static void set_silent_timer(bool on) {
  silent_clock_running = on;
#if !defined(__EMSCRIPTEN__)
  SDL_SetTimer(on ? silent_timer_ms : 0, on ? timeri : nullptr);
#endif
}

static void run_tick() {
  pt_play();
  update_sample_trig_times();
}

// A device chosen and its operations in the table: nothing owed or remembered from one before, the device
// started at full volume.
static void start_device(bool offline) {
  laite_is_offline = offline;
  luku = 0;
  forget_history();
  callbackcount = 0;
  sd_init();
  sd_setmainvolume(64);
  sd_start();
}

int mzx_init() {
  std::fputs("\n", stdout);
  std::fflush(stdout);
  char word[100];
  if (std::scanf("%99s", word) != 1) return 0;
  return mzx_open_device(word);
}

int mzx_open_device(const char* word) {
  switch (word[0]) {
    case '1':
      laite = 1;
      if (!sd_dsp16_init(22050, mix_newhand)) return 0;
      break;
    case '2':
      laite = 2;
      if (!sd_dsp16_init(44100, mix_newhand)) return 0;
      break;
    case '0':
      laite = 0;
      sd_ns_init();
      break;
    default: return 0;
  }
  start_device(false);
  return 1;
}

int mzx_get(uint8_t* image, int32_t size) {
  pt_songpos = 0;
  pt_rowcount = 0;
  pt_position.store(0, std::memory_order_release);
  if (!pt_takemod(image, size)) return 0;
  pt_init();
  return 1;
}

void mzx_open_offline(int rate, int hz) {
  // The silent device's operations lead to the mixer like the SDL device's; the mixer is then set up at the
  // rate that device would give it.
  sd_ns_init();
  start_device(true);
  sd_mix_init(rate);
  laite = rate >= 44100 ? 2 : 1;
  screenHz = hz;
  jacaja = 1000 / hz;
}

void mzx_render(uint8_t* out, int samples) { mix_newhand(nullptr, out, laite == 2 ? 2 * samples : samples); }

void mzx_restart() {
  pt_init();
  luku = 0;
  forget_history();
}

void mzx_start(int hz) {
  // The browser's SDL_Init restarts the clock, so the silent device takes its start time after it.
  if (laite != 1 && laite != 2) SDL_Init(SDL_INIT_TIMER);
  tix = static_cast<int>(SDL_GetTicks());
  screenHz = hz;
  jacaja = 1000 / hz;
  silent_ticks_played = 0;
  if (laite == 1 || laite == 2) {
    // Taking the audio lock once hands everything written so far to the callback, which runs under it.
    SDL_LockAudio();
    SDL_UnlockAudio();
    SDL_PauseAudio(0);
  } else {
    set_silent_timer(true);
  }
}

void mzx_poll() {
  if (!sdl_timers && laite == 0 && silent_clock_running)
    mzx_run_due_ticks(static_cast<uint32_t>(SDL_GetTicks()) - static_cast<uint32_t>(tix));
}

int32_t mzx_position() { return pt_position.load(std::memory_order_acquire); }

uint32_t mzx_time() {
  return (static_cast<uint32_t>(SDL_GetTicks()) - static_cast<uint32_t>(tix)) / static_cast<uint32_t>(jacaja);
}

void mzx_close() {
  if (laite == 0) {
    set_silent_timer(false);
  } else {
    sd_stop();
    sd_shutdown();
  }
}

void mzx_set_mastervolume(double volume) {
  double v = volume * 63.0;
  // Held at the ends of int first, since converting a double beyond them is undefined; the mixer then holds
  // the volume at 252.
  if (!(v > -2147483648.0)) v = -2147483648.0;
  if (v > 2147483647.0) v = 2147483647.0;
  sd_setmainvolume(static_cast<int>(v));
}

int mzx_set_callback(mzx_handler handler) {
  if (callbackcount >= 1024) return 0;
  callbacks[callbackcount] = handler;
  cbhandles[callbackcount] = curhandle;
  callbackcount++;
  return curhandle++;
}

int inrange(int value, int low, int high) {
  if (high < 0) return 1;
  return low <= value && value <= high ? 1 : 0;
}

int ehto_toteutuu(const mzx_condition* e) {
  // The SDL devices tick under SDL's audio lock, so holding it gives one consistent view of the replayer.
  bool locked = laite == 1 || laite == 2;
  if (locked) SDL_LockAudio();
  int met = 0;
  if (pt_channels != 0 && pt_lineptr != nullptr) {
    int32_t songpos = pt_songpos, row = pt_rowcount, tick = pt_vbcount;
    uint32_t row_mod = static_cast<uint32_t>(e->row_mod);
    int32_t row_in = static_cast<int32_t>(static_cast<uint32_t>(row) % row_mod);
    for (int32_t c = 0; c < pt_channels && !met; c++) {
      const uint8_t* cell = pt_lineptr + 4 * c;
      met = inrange(c, e->chan_lo, e->chan_hi) && inrange(pt_cursample[c], e->sample_lo, e->sample_hi) &&
            inrange(cell[2] & 15, e->effect_lo, e->effect_hi) && inrange(cell[3], e->param_lo, e->param_hi) &&
            inrange(songpos, e->songpos_lo, e->songpos_hi) && inrange(row_in, e->row_lo, e->row_hi) &&
            inrange(tick, e->tick_lo, e->tick_hi);
    }
  }
  if (locked) SDL_UnlockAudio();
  return met;
}

void update_sample_trig_times() {
  if (pt_vbcount == 0 && pt_lineptr != nullptr) {
    for (int32_t c = 0; c < pt_channels; c++) {
      const uint8_t* cell = pt_lineptr + 4 * c;
      // A tone portamento slides the playing sample to its note without restarting it; sample numbers of 32
      // and up (only a damaged module holds them) have no counter.
      bool note = cell[1] < pt_no_note && cell[2] != pt_fx_tone_porta && cell[2] != pt_fx_porta_volslide;
      if (note && cell[0] < 32) aikaa_siita_kun_viimeksi_tavattu[cell[0]] = -1;
    }
  }
  for (int32_t i = 0; i < 32; i++) aikaa_siita_kun_viimeksi_tavattu[i]++;
}

// The callback has written n more samples after the first `first`.
static void handed_out(uint32_t first, int n) {
  const uint32_t ticks = laite_is_offline ? 0 : static_cast<uint32_t>(SDL_GetTicks());
  begin_write();
  samples_out_ticks.store(ticks, std::memory_order_release);
  samples_out.store(first + static_cast<uint32_t>(n), std::memory_order_release);
  end_write();
}

int mzx_output_rate() { return laite == 2 ? 44100 : laite == 1 ? 22050 : 0; }

uint32_t mzx_samples_out() { return samples_out.load(std::memory_order_acquire); }
uint32_t mzx_samples_out_at(uint32_t* ticks) {
  uint32_t out = 0;
  read_history([&] {
    out = samples_out.load(std::memory_order_acquire);
    *ticks = samples_out_ticks.load(std::memory_order_acquire);
  });
  return out;
}

int32_t mzx_position_at(uint32_t sample) {
  int32_t found = before_first_tick;
  read_history([&] {
    const uint32_t n = history_count.load(std::memory_order_acquire);
    const uint32_t kept = n < history_size ? n : history_size;
    found = before_first_tick;
    for (uint32_t k = 1; k <= kept; k++) {
      const tick_record& r = history[(n - k) % history_size];
      const int32_t position = r.position.load(std::memory_order_acquire);
      // Differences of wrapping counts: the tick began at or before the sample.
      if (static_cast<int32_t>(sample - r.start.load(std::memory_order_acquire)) >= 0) {
        found = position;
        return;
      }
      if (n > history_size) found = position;  // older than all kept: the oldest
    }
  });
  return found;
}

void mix_newhand(void*, uint8_t* out, int len) {
  int n, bytes, sixteen, rate;
  if (laite == 1) {
    n = len, bytes = 1, sixteen = 0, rate = 22050;
  } else if (laite == 2) {
    n = len / 2, bytes = 2, sixteen = 1, rate = 44100;
  } else {
    return;
  }
  int t = rate / screenHz;
  int off = 0;
  const uint32_t first = samples_out.load(std::memory_order_relaxed);
  if (luku != 0) {
    // A buffer shorter than what is owed takes what fits and owes the rest.
    if (luku > n) {
      sd_mix_mono(out, n, sixteen);
      luku -= n;
      handed_out(first, n);
      return;
    }
    sd_mix_mono(out, luku, sixteen);
    off = luku;
  }
  while (off + t <= n) {
    run_tick();
    record_tick(first + static_cast<uint32_t>(off));
    sd_mix_mono(out + off * bytes, t, sixteen);
    off += t;
  }
  run_tick();
  record_tick(first + static_cast<uint32_t>(off));
  sd_mix_mono(out + off * bytes, n - off, sixteen);
  luku = t - (n - off);
  handed_out(first, n);
}

void mzx_run_due_ticks(uint32_t elapsed_ms) {
  uint64_t due = static_cast<uint64_t>(elapsed_ms) * static_cast<uint64_t>(screenHz) / 1000 + 1;
  while (silent_ticks_played < due) {
    run_tick();
    silent_ticks_played++;
  }
}

uint32_t timeri(uint32_t interval) {
  if (laite == 0) mzx_run_due_ticks(static_cast<uint32_t>(SDL_GetTicks()) - static_cast<uint32_t>(tix));
  return interval;
}
