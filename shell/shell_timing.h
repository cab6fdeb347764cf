// The replayer's tick rate the shell hands the music driver, which every tool that plays as the demo shares.
#pragma once

// Replayer ticks a second: with the module's speed it sets how long a row lasts (6 ticks, 6/47 s).
inline constexpr int shell_tick_rate = 47;
