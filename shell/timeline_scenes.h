// The score's shape: where each scene begins in music positions, how many there are, where the demo ends.
//
// No other header is needed here, so every front end, tool and report can take the shape from one place.
#pragma once
#include <cstdint>

// Scenes are numbered 1..timeline_scene_count. Scene s answers to the positions from
// timeline_scene_first[s - 1] up to the next scene's first; the first scene also to every position below
// its own first (the replayer's -37 before the first row), the last one to every position above.
inline constexpr int timeline_scene_count = 10;
inline constexpr int32_t timeline_scene_first[timeline_scene_count] = {0,    200,  400,  700,  900,
                                                                       1100, 1500, 1800, 2100, 2300};
// The demo ends on the frame that shows this music position or a later one: song position 25, row 0.
inline constexpr int32_t timeline_end_position = 2500;
inline constexpr int32_t timeline_end_song_position = timeline_end_position / 100;
