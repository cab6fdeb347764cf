// Whole files for the tools: raw bytes, PPM and PNG pictures of RGB888 rows, and mono 16-bit PCM WAV sound.
//
// Every writer gives true when the whole file is written and closed. Otherwise it removes what it wrote and
// gives false with errno set, so a failed run leaves no file that looks finished.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

bool jr_write_bytes(const std::string& path, const void* data, size_t size);

// `rgb`: w x h pixels, three bytes each (red, green, blue), rows top down. The PPM is binary ("P6").
bool jr_write_ppm(const std::string& path, const uint8_t* rgb, int w, int h);
bool jr_write_png(const std::string& path, const uint8_t* rgb, int w, int h);

// A WAV file is this header and then the samples as little-endian 16-bit words.
constexpr int jr_wav_header_bytes = 44;
// The header of a mono 16-bit PCM file at `rate` Hz that holds `data_bytes` bytes of samples.
void jr_wav_header(uint8_t out[jr_wav_header_bytes], uint32_t rate, uint32_t data_bytes);
// The `count` samples as little-endian words: 2 x count bytes.
void jr_wav_words(uint8_t* out, const int16_t* samples, size_t count);
bool jr_write_wav(const std::string& path, const int16_t* samples, size_t count, uint32_t rate);
