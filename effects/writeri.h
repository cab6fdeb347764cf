// Bitmap-font text writer: 28x32 glyphs in three shimmering variants, ink, transparent and shadow pixels.
#pragma once
#include <cstdint>

// Reads up to 122,880 bytes of the font image; 0, or -1 when the file cannot be opened.
int writeri_init(const char* path);
// Writes text at (x, y) (its centre when centre != 0); every glyph box must lie inside rows 0..199.
void writeri(uint8_t* buffer, int x, int y, const char* text, int centre, int32_t time, uint8_t colour);
