// The scene timeline: the music position picks one of ten scenes, which draws the frame.
#pragma once
#include <cstdint>
#include "cgm.h"
#include "drawing.h"

// Loaded at start-up, kept for the whole run.
extern cgm_picture *heropic, *basspal, *ankels, *fiske1, *fiske2, *discoking, *discokingblk, *bottles;
extern line_drawing *groovehero, *afrogirl;

// Forgets every scene's start: each scene's set-up runs again on its first frame.
void timeline_reset();
// Draws the frame for music position m at time `now` into buf (and puh, pointing dest at it); may set
// quit_flag.
void timeline(int32_t m, int32_t now);
