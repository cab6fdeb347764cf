// Bitmap-font text writer: 28x32 glyphs in three shimmering variants, ink, transparent and shadow pixels.
#pragma once
#include <cstddef>
#include <cstdint>

// The font image: 320 x 384 bytes, variant v in rows 128v..128v+127, glyph i in the 32x32 cell at column
// 32 * (i mod 10), row 32 * (i / 10) of its variant. 0 is ink, 255 transparent, anything else shadow.
extern uint8_t fnt[122880];
// The characters with glyphs, in cell order (38 of them).
extern const char chars[39];

// Why the last writeri_init returned -1, one line to print after the file's name; "" after one that
// succeeded: errno's text when the file cannot be opened or read ("No such file or directory", "Is a
// directory"). Any length is taken, so no image is refused for its size.
extern const char* writeri_errorstr;

// Copies the first 122,880 of `size` bytes into fnt (a shorter image fills only its start); always 0.
int writeri_init_bytes(const uint8_t* bytes, size_t size);
// Reads up to 122,880 bytes of the font file into fnt with writeri_init_bytes; 0, or -1 when the file
// cannot be opened or read (fnt untouched).
int writeri_init(const char* path);
// Draws the glyph of ch in variant 0..2 with its box's top-left at (x, y); nothing for a character without a
// glyph or another variant. The box is clipped to columns 0..319 and rows 0..199.
void writeri_char(uint8_t* buffer, int x, int y, char ch, int variant, uint8_t colour);
// Writes text at (x, y) (its centre when centre != 0), 22 pixels a character, variant (time / 140 + k) mod 3
// for character k. Callers keep every glyph box inside rows 0..199; what falls outside is clipped.
void writeri(uint8_t* buffer, int x, int y, const char* text, int centre, int32_t time, uint8_t colour);
