// The presentation's row converter: chunky indices through a 16-bit table into screen pixels.
#pragma once
#include <cstdint>

// Whether present_row_words runs the ARM block-transfer loop; otherwise it is present_row_words_portable.
#if defined(__arm__) && !defined(__thumb__) && defined(__ARMEL__)
#define JR_PRESENT_ARM_ROWS 1
#else
#define JR_PRESENT_ARM_ROWS 0
#endif

// n pixels (a positive multiple of 16) from the indices at in to out, each lut[index], two pixels a word in
// memory order; in and out must be word aligned. On ARM: 8 pixels a two-word load and a four-word store.
void present_row_words(const uint8_t* in, uint32_t* out, const uint16_t* lut, int n);
// The same pixels in plain C++, four indices a word load: the form other machines run.
void present_row_words_portable(const uint8_t* in, uint32_t* out, const uint16_t* lut, int n);
