// The scene timeline: the music position picks one of ten scenes, which draws the frame.
//
// Each scene runs its set-up (palette entries, a cleared buffer) on its first frame only, and keeps its
// start time as the origin of its own clock. Scenes that lay text over a copy draw the copy in puh and
// point dest at it.
#pragma once
#include <cstdint>
#include "cgm.h"
#include "drawing.h"
#include "timeline_scenes.h"

// Loaded at start-up, kept for the whole run; every pointer must be set before the first frame.
extern cgm_picture *heropic, *basspal, *ankels, *fiske1, *fiske2, *discoking, *discokingblk, *bottles;
extern line_drawing *groovehero, *afrogirl;

extern char tst[200];             // the text buffer that scenes cut short and hand to the writer

// Marks every scene as not entered (start times -1) and the drawn-up-to counter 0.
void timeline_reset();
// The scene (1..timeline_scene_count) whose range in timeline_scene_first holds music position m;
// positions below the second scene's, negative ones included, are scene 1's.
int timeline_scene(int32_t m);
// Draws the frame for music position m at time `now` (ms since the first row) into buf, or into puh with
// dest pointed at it; the last scene sets quit_flag from timeline_end_position on.
void timeline(int32_t m, int32_t now);
