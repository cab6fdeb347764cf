// The module loader and replayer: takes a MOD image in place and plays it one tick at a time.
#include "pt.h"
#include "pt_internal.h"
#include "sd_main.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Rows 0..15 by finetune nibble; columns 24..59 are the tracker's own periods, column 0 four times column 24.
// Row 0 has exact octave multiples and halves (rounded down) of those; rows 1..15 have column 0 x 2^(-n/12)
// rounded to the nearest, but column 83 rounded down where the row must end lower (+3, +4, -6, -2, -1:
// 27, 27, 29, 28, 28). Column 84 repeats 83; every row descends strictly.
const uint16_t tuning[16][85] = {
    {3424, 3232, 3048, 2880, 2712, 2560, 2416, 2280, 2152, 2032, 1920, 1812, 1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 906, 856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113, 107, 101, 95, 90, 85, 80, 75, 71, 67, 63, 60, 56, 53, 50, 47, 45, 42, 40, 37, 35, 33, 31, 30, 28, 28},
    {3400, 3209, 3029, 2859, 2699, 2547, 2404, 2269, 2142, 2022, 1908, 1801, 1700, 1605, 1515, 1430, 1349, 1274, 1202, 1135, 1071, 1011, 954, 901, 850, 802, 757, 715, 674, 637, 601, 567, 535, 505, 477, 450, 425, 401, 379, 357, 337, 318, 300, 284, 268, 253, 239, 225, 213, 201, 189, 179, 169, 159, 150, 142, 134, 126, 119, 113, 106, 100, 95, 89, 84, 80, 75, 71, 67, 63, 60, 56, 53, 50, 47, 45, 42, 40, 38, 35, 33, 32, 30, 28, 28},
    {3376, 3187, 3008, 2839, 2680, 2529, 2387, 2253, 2127, 2007, 1895, 1788, 1688, 1593, 1504, 1419, 1340, 1265, 1194, 1127, 1063, 1004, 947, 894, 844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447, 422, 398, 376, 355, 335, 316, 298, 282, 266, 251, 237, 224, 211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118, 112, 106, 100, 94, 89, 84, 79, 75, 70, 66, 63, 59, 56, 53, 50, 47, 44, 42, 40, 37, 35, 33, 31, 30, 28, 28},
    {3352, 3164, 2986, 2819, 2660, 2511, 2370, 2237, 2112, 1993, 1881, 1776, 1676, 1582, 1493, 1409, 1330, 1256, 1185, 1119, 1056, 997, 941, 888, 838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444, 419, 395, 373, 352, 332, 314, 296, 280, 264, 249, 235, 222, 209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118, 111, 105, 99, 93, 88, 83, 78, 74, 70, 66, 62, 59, 55, 52, 49, 47, 44, 42, 39, 37, 35, 33, 31, 29, 27, 27},
    {3328, 3141, 2965, 2799, 2641, 2493, 2353, 2221, 2097, 1979, 1868, 1763, 1664, 1571, 1482, 1399, 1321, 1247, 1177, 1111, 1048, 989, 934, 881, 832, 785, 741, 699, 660, 623, 588, 555, 524, 495, 467, 441, 416, 392, 370, 350, 330, 312, 294, 278, 262, 247, 233, 220, 208, 196, 185, 175, 165, 156, 147, 139, 131, 124, 117, 110, 104, 98, 93, 87, 83, 78, 74, 69, 66, 62, 58, 55, 52, 49, 46, 44, 41, 39, 37, 35, 33, 31, 29, 27, 27},
    {3304, 3119, 2944, 2778, 2622, 2475, 2336, 2205, 2081, 1965, 1854, 1750, 1652, 1559, 1472, 1389, 1311, 1238, 1168, 1103, 1041, 982, 927, 875, 826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437, 413, 390, 368, 347, 328, 309, 292, 276, 260, 245, 232, 219, 206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116, 109, 103, 97, 92, 87, 82, 77, 73, 69, 65, 61, 58, 55, 52, 49, 46, 43, 41, 39, 37, 34, 33, 31, 29, 27, 27},
    {3280, 3096, 2922, 2758, 2603, 2457, 2319, 2189, 2066, 1950, 1841, 1738, 1640, 1548, 1461, 1379, 1302, 1229, 1160, 1095, 1033, 975, 920, 869, 820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434, 410, 387, 365, 345, 325, 307, 290, 274, 258, 244, 230, 217, 205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115, 109, 102, 97, 91, 86, 81, 77, 72, 68, 65, 61, 58, 54, 51, 48, 46, 43, 41, 38, 36, 34, 32, 30, 29, 27, 27},
    {3256, 3073, 2901, 2738, 2584, 2439, 2302, 2173, 2051, 1936, 1827, 1725, 1628, 1537, 1450, 1369, 1292, 1220, 1151, 1087, 1026, 968, 914, 862, 814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431, 407, 384, 363, 342, 323, 305, 288, 272, 256, 242, 228, 216, 204, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114, 108, 102, 96, 91, 86, 81, 76, 72, 68, 64, 61, 57, 54, 51, 48, 45, 43, 40, 38, 36, 34, 32, 30, 29, 27, 27},
    {3628, 3424, 3232, 3051, 2880, 2718, 2565, 2421, 2285, 2157, 2036, 1922, 1814, 1712, 1616, 1525, 1440, 1359, 1283, 1211, 1143, 1079, 1018, 961, 907, 856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113, 107, 101, 95, 90, 85, 80, 76, 71, 67, 64, 60, 57, 54, 51, 48, 45, 42, 40, 38, 36, 34, 32, 30, 30},
    {3600, 3398, 3207, 3027, 2857, 2697, 2546, 2403, 2268, 2141, 2020, 1907, 1800, 1699, 1604, 1514, 1429, 1348, 1273, 1201, 1134, 1070, 1010, 954, 900, 850, 802, 757, 715, 675, 636, 601, 567, 535, 505, 477, 450, 425, 401, 379, 357, 337, 318, 300, 284, 268, 253, 238, 225, 212, 200, 189, 179, 169, 159, 150, 142, 134, 126, 119, 112, 106, 100, 95, 89, 84, 80, 75, 71, 67, 63, 60, 56, 53, 50, 47, 45, 42, 40, 38, 35, 33, 32, 30, 30},
    {3576, 3375, 3186, 3007, 2838, 2679, 2529, 2387, 2253, 2126, 2007, 1894, 1788, 1688, 1593, 1504, 1419, 1339, 1264, 1193, 1126, 1063, 1003, 947, 894, 844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447, 422, 398, 376, 355, 335, 316, 298, 282, 266, 251, 237, 223, 211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118, 112, 105, 100, 94, 89, 84, 79, 75, 70, 66, 63, 59, 56, 53, 50, 47, 44, 42, 40, 37, 35, 33, 31, 29, 29},
    {3548, 3349, 3161, 2984, 2816, 2658, 2509, 2368, 2235, 2110, 1991, 1879, 1774, 1674, 1580, 1492, 1408, 1329, 1254, 1184, 1118, 1055, 996, 940, 887, 838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444, 419, 395, 373, 352, 332, 314, 296, 280, 264, 249, 235, 222, 209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118, 111, 105, 99, 93, 88, 83, 78, 74, 70, 66, 62, 59, 55, 52, 49, 47, 44, 42, 39, 37, 35, 33, 31, 29, 29},
    {3524, 3326, 3140, 2963, 2797, 2640, 2492, 2352, 2220, 2095, 1978, 1867, 1762, 1663, 1570, 1482, 1399, 1320, 1246, 1176, 1110, 1048, 989, 933, 881, 832, 785, 741, 699, 660, 623, 588, 555, 524, 494, 467, 441, 416, 392, 370, 350, 330, 312, 294, 278, 262, 247, 233, 220, 208, 196, 185, 175, 165, 156, 147, 139, 131, 123, 117, 110, 104, 98, 93, 87, 83, 78, 73, 69, 65, 62, 58, 55, 52, 49, 46, 44, 41, 39, 37, 35, 33, 31, 29, 29},
    {3500, 3304, 3118, 2943, 2778, 2622, 2475, 2336, 2205, 2081, 1964, 1854, 1750, 1652, 1559, 1472, 1389, 1311, 1237, 1168, 1102, 1041, 982, 927, 875, 826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437, 413, 390, 368, 347, 328, 309, 292, 276, 260, 245, 232, 219, 206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116, 109, 103, 97, 92, 87, 82, 77, 73, 69, 65, 61, 58, 55, 52, 49, 46, 43, 41, 39, 36, 34, 33, 31, 29, 29},
    {3472, 3277, 3093, 2920, 2756, 2601, 2455, 2317, 2187, 2064, 1949, 1839, 1736, 1639, 1547, 1460, 1378, 1301, 1228, 1159, 1094, 1032, 974, 920, 868, 820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434, 410, 387, 365, 345, 325, 307, 290, 274, 258, 244, 230, 217, 205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115, 108, 102, 97, 91, 86, 81, 77, 72, 68, 65, 61, 57, 54, 51, 48, 46, 43, 41, 38, 36, 34, 32, 30, 28, 28},
    {3448, 3254, 3072, 2899, 2737, 2583, 2438, 2301, 2172, 2050, 1935, 1827, 1724, 1627, 1536, 1450, 1368, 1292, 1219, 1151, 1086, 1025, 968, 913, 862, 814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431, 407, 384, 363, 342, 323, 305, 288, 272, 256, 242, 228, 216, 203, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114, 108, 102, 96, 91, 86, 81, 76, 72, 68, 64, 60, 57, 54, 51, 48, 45, 43, 40, 38, 36, 34, 32, 30, 28, 28},
};

static const char pt_modid_table[22][5] = {"2CHN", "4CHN", "M.K.", "M!K!", "FLT4", "FLT8", "OCTA", "6CHN",
                                           "8CHN", "10CH", "12CH", "14CH", "16CH", "18CH", "20CH", "22CH",
                                           "24CH", "26CH", "28CH", "30CH", "32CH", "STOP"};
static const uint16_t pt_modid_channels_table[22] = {2,  4,  4,  4,  4,  8,  8,  6,  8,  10, 12,
                                                     14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 0};

const int16_t pt_sinetable[64] = {
    0,    24,   49,   74,   97,   120,  141,  161,  180,  197,  212,  224,  235,  244,  250,  253,
    255,  253,  250,  244,  235,  224,  212,  197,  180,  161,  141,  120,  97,   74,   49,   24,
    0,    -24,  -49,  -74,  -97,  -120, -141, -161, -180, -197, -212, -224, -235, -244, -250, -253,
    -255, -253, -250, -244, -235, -224, -212, -197, -180, -161, -141, -120, -97,  -74,  -49,  -24};
const int16_t pt_squaretable[64] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    255,  255,  255,  255,  255,  255,  255,  255,  255,  255,  255,  255,  255,  255,  255,  255,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    -256, -256, -256, -256, -256, -256, -256, -256, -256, -256, -256, -256, -256, -256, -256, -256};
int16_t pt_ramptable[64];
int16_t pt_randtable[64];
static const int16_t* const pt_waveforms[4] = {pt_sinetable, pt_ramptable, pt_squaretable, pt_randtable};

// File layout: a 20-byte title, 31 sample headers of 30 bytes (a 22-byte name first), song length, restart,
// 128 order entries and the 4-byte id; then the patterns, 64 rows of one 4-byte cell per channel.
static constexpr int32_t title_bytes = 20;
static constexpr int32_t sample_name_bytes = 22;
static constexpr int32_t order_offset = 952;
static constexpr int32_t header_size = 1084;
static constexpr int32_t no_note = pt_no_note;
static constexpr int32_t period_max = 3628;  // the largest and smallest periods of tuning
static constexpr int32_t period_min = 27;

// Effect commands, the converted cell's third byte.
enum : int32_t {
  fx_arpeggio = 0x0,
  fx_slide_up = 0x1,
  fx_slide_down = 0x2,
  fx_tone_porta = pt_fx_tone_porta,
  fx_vibrato = 0x4,
  fx_porta_volslide = pt_fx_porta_volslide,
  fx_vibrato_volslide = 0x6,
  fx_tremolo = 0x7,
  fx_panning = 0x8,
  fx_offset = 0x9,
  fx_volslide = 0xA,
  fx_jump = 0xB,
  fx_volume = 0xC,
  fx_break = 0xD,
  fx_extended = 0xE,
  fx_speed = 0xF,
};
// Sub-commands of fx_extended: the high nibble of its parameter; the low nibble is their argument.
enum : int32_t {
  ex_fine_up = 0x1,
  ex_fine_down = 0x2,
  ex_glissando = 0x3,
  ex_vibrato_wave = 0x4,
  ex_finetune = 0x5,
  ex_loop = 0x6,
  ex_tremolo_wave = 0x7,
  ex_panning = 0x8,
  ex_retrigger = 0x9,
  ex_fine_vol_up = 0xA,
  ex_fine_vol_down = 0xB,
  ex_cut = 0xC,
  ex_delay = 0xD,
  ex_pattern_delay = 0xE,
};

// Module tables, filled by pt_takemod; index 0 of the per-sample tables stays 0.
static int32_t pt_slen[32];   // sample length in bytes
uint8_t pt_finetune[32];
int32_t pt_svol[32];
static int32_t pt_loops[32];  // loop start in bytes
static int32_t pt_loope[32];  // loop length in bytes, despite the name
uint8_t pt_songlen;
int32_t pt_repstart;
static uint8_t pt_order[128];
char pt_modid[5];
int32_t pt_channels;
uint8_t pt_lastpattern;
uint8_t* pt_patterns[128];
const char* pt_errorstr = "";
static char pt_errorline[120];  // a refusal's reason with its byte numbers
static uint8_t* rb_src;         // read cursor: image start and offset
static int32_t rb_ofs;

// Playback state.
int32_t pt_songpos, pt_rowcount, pt_vbcount, pt_vbtempo;
static int32_t pt_bpmtempo;    // Fxx of 32 and up; kept, but the ticks come at a fixed rate
static int32_t pt_firstline;   // row at which the next position starts
static int32_t pt_curpattern;
uint8_t* pt_lineptr;
const int16_t* pt_vibratotable = pt_sinetable;
const int16_t* pt_tremolotable = pt_sinetable;
std::atomic<int32_t> pt_position{0};

// Per-channel state.
int32_t pt_cursample[32], pt_curvol[32], pt_curperiod[32], pt_curtarget[32], pt_tporta[32], pt_glissando[32];
int32_t pt_vibc[32], pt_vibd[32], pt_vibs[32], pt_trmc[32], pt_pan[32];
static int32_t pt_curnote[32], pt_curfine[32], pt_trmd[32], pt_trms[32];
static int32_t pt_pattloopstart[32], pt_pattloop[32], pt_pattdelay[32];
uint8_t pt_defaultpan[32] = {7, 9, 9, 7, 7, 9, 9, 7, 7, 9, 9, 7, 7, 9, 9, 7,
                             7, 9, 9, 7, 7, 9, 9, 7, 7, 9, 9, 7, 7, 9, 9, 7};

static void publish_position() { pt_position.store(pt_songpos * 100 + pt_rowcount, std::memory_order_release); }

static int32_t refuse(const char* why) {
  pt_errorstr = why;
  pt_channels = 0;
  return 0;
}

// The reason is formatted into pt_errorline: the loader runs once, on the main thread, before any reader.
template <typename... Args>
static int32_t refuse_at(const char* format, Args... args) {
  std::snprintf(pt_errorline, sizeof pt_errorline, format, args...);
  return refuse(pt_errorline);
}

static uint16_t read68kword() {
  uint16_t w = static_cast<uint16_t>((rb_src[rb_ofs] << 8) | rb_src[rb_ofs + 1]);
  rb_ofs += 2;
  return w;
}

static uint8_t readbyte() { return rb_src[rb_ofs++]; }

static int32_t skipbytes(int32_t n) {
  rb_ofs += n;
  return rb_ofs;
}

// Rewrites the 64 x pt_channels cells at `pattern` from the file form to the converted form. Row 0 of tuning
// is searched whatever the sample's finetune: the replayer applies the finetune when it looks the note up.
static void pt_convertpattern(uint8_t* pattern) {
  for (int32_t i = 0; i < 64 * pt_channels; i++) {
    uint8_t* cell = pattern + 4 * i;
    int32_t period = (cell[0] & 0x0F) * 256 + cell[1];
    cell[0] = static_cast<uint8_t>((cell[0] & 0xF0) | (cell[2] >> 4));
    cell[2] &= 0x0F;
    int32_t j = 0;
    while (j < no_note && tuning[0][j] > period) j++;
    cell[1] = static_cast<uint8_t>(j);
  }
}

int pt_takemod(uint8_t* buffer, int32_t size) {
  rb_src = buffer;
  rb_ofs = 0;
  if (size < header_size)
    return refuse_at("pt_takemod error: module header is cut short at byte %d of %d!", static_cast<int>(size),
                     static_cast<int>(header_size));
  skipbytes(title_bytes);
  for (int32_t i = 1; i <= 31; i++) {
    skipbytes(sample_name_bytes);
    pt_slen[i] = read68kword() * 2;
    pt_finetune[i] = readbyte() & 15;
    pt_svol[i] = readbyte();
    if (pt_svol[i] > 64) pt_svol[i] = 64;
    pt_loops[i] = read68kword() * 2;
    pt_loope[i] = read68kword() * 2;
  }
  pt_songlen = readbyte();
  if (pt_songlen > 128) pt_songlen = 128;  // the order table has 128 entries
  pt_repstart = readbyte();
  if (pt_repstart > 126) pt_repstart = 0;  // trackers write 127 here when the song has no restart position
  for (int32_t i = 0; i < 128; i++) pt_order[i] = readbyte();
  for (int32_t i = 0; i < 4; i++) pt_modid[i] = static_cast<char>(readbyte());
  pt_modid[4] = 0;

  int32_t row = 0;
  while (std::memcmp(pt_modid_table[row], "STOP", 4) != 0 && std::memcmp(pt_modid_table[row], pt_modid, 4) != 0) row++;
  pt_channels = pt_modid_channels_table[row];
  if (pt_channels == 0) return refuse("pt_takemod error: unknown module type!");

  pt_lastpattern = 0;
  for (int32_t i = 0; i < 128; i++)
    if (pt_order[i] > pt_lastpattern) pt_lastpattern = pt_order[i];
  // pt_patterns has 128 slots
  if (pt_lastpattern >= 128) {
    int32_t i = 0;
    while (pt_order[i] < 128) i++;
    return refuse_at("pt_takemod error: order table names pattern %d at byte %d!", static_cast<int>(pt_order[i]),
                     static_cast<int>(order_offset + i));
  }
  int32_t pattern_bytes = pt_channels * 256;
  if ((pt_lastpattern + 1) * pattern_bytes > size - rb_ofs) {
    int32_t cut = (size - rb_ofs) / pattern_bytes;
    return refuse_at("pt_takemod error: pattern %d of %d is cut short at byte %d!", static_cast<int>(cut),
                     static_cast<int>(pt_lastpattern) + 1, static_cast<int>(size));
  }

  for (int32_t p = 0; p <= pt_lastpattern; p++) {
    pt_patterns[p] = rb_src + rb_ofs;
    pt_convertpattern(pt_patterns[p]);
    skipbytes(pattern_bytes);
  }
  for (int32_t p = pt_lastpattern + 1; p < 128; p++) pt_patterns[p] = nullptr;

  for (int32_t m = 1; m <= 31; m++) {
    if (pt_slen[m] == 0) continue;
    // Many files are a few bytes short: a sample is cut to what the image holds, and its loop is kept inside
    // the bytes that are there, so the mixer never reads past the image's two spare bytes.
    int32_t there = size - rb_ofs;
    if (pt_slen[m] > there) pt_slen[m] = there;
    if (pt_loops[m] > there) pt_loops[m] = there;
    if (pt_loope[m] > there - pt_loops[m]) pt_loope[m] = there - pt_loops[m];
    if (pt_slen[m] == 0) continue;
    // A loop of one word is how trackers mark a sample that does not loop.
    sd_getsample(m, reinterpret_cast<int8_t*>(rb_src + rb_ofs), pt_slen[m], pt_loops[m], pt_loops[m] + pt_loope[m],
                 pt_loope[m] > 2 ? 1 : 0);
    skipbytes(pt_slen[m]);
  }
  sd_setactivechannels(pt_channels);
  return 1;
}

void pt_init() {
  for (int32_t ch = 0; ch < 32; ch++) {
    pt_curtarget[ch] = pt_curnote[ch] = pt_tporta[ch] = pt_curperiod[ch] = pt_cursample[ch] = 0;
    pt_curfine[ch] = pt_curvol[ch] = pt_trmc[ch] = pt_trmd[ch] = pt_trms[ch] = 0;
    pt_vibc[ch] = pt_vibd[ch] = pt_vibs[ch] = pt_pattloopstart[ch] = pt_pattloop[ch] = pt_pattdelay[ch] = 0;
  }
  // One tick short of a row and one row short of a pattern, so the first pt_play starts row 0 of position 0.
  pt_songpos = -1;
  pt_vbtempo = 6;
  pt_bpmtempo = 125;
  pt_vbcount = 5;
  pt_curpattern = 0;
  pt_rowcount = 63;
  pt_firstline = 0;
  pt_lineptr = nullptr;
  pt_vibratotable = pt_tremolotable = pt_sinetable;
  for (int32_t i = 0; i < 64; i++) {
    pt_randtable[i] = static_cast<int16_t>(std::rand() % 511 - 256);
    pt_ramptable[i] = static_cast<int16_t>(255 - 8 * i);
  }
  publish_position();
}

static int32_t period_of(int32_t ch, int32_t note) { return tuning[pt_curfine[ch]][note]; }

static void send_period(int32_t period) { sd_setamigaperiod(period); }

// A parameter with both nibbles set slides up: the up nibble is tested first, as the trackers do.
static void volume_slide(int32_t ch, int32_t p) {
  int32_t v = pt_curvol[ch];
  if (p > 15) v += p >> 4;
  else v -= p & 15;
  if (v < 0) v = 0;
  if (v > 64) v = 64;
  pt_curvol[ch] = v;
  sd_setvolume(v);
}

static void tone_slide(int32_t ch) {
  int32_t per = pt_curperiod[ch], target = pt_curtarget[ch];
  if (per < target) {
    per += pt_tporta[ch];
    if (per > target) per = target;
  } else if (per > target) {
    per -= pt_tporta[ch];
    if (per < target) per = target;
  }
  pt_curperiod[ch] = per;
}

// A deep vibrato on the highest notes would swing below the lowest period, and the mixer cannot step
// backwards, so the swing is held at 27; a channel that has had no note (period 0) has nothing to vibrate.
static void vibrato_step(int32_t ch) {
  int32_t delta = pt_vibd[ch] * pt_vibratotable[pt_vibc[ch]] / 127;
  if (pt_curperiod[ch] != 0) {
    int32_t per = pt_curperiod[ch] + delta;
    send_period(per < period_min ? period_min : per);
  }
  pt_vibc[ch] = (pt_vibc[ch] + pt_vibs[ch]) & 63;
}

static void tremolo_step(int32_t ch) {
  int32_t delta = pt_trmd[ch] * pt_tremolotable[pt_trmc[ch]] / 127;
  pt_trmc[ch] = (pt_trmc[ch] + pt_trms[ch]) & 63;
  int32_t v = pt_curvol[ch] + delta;
  if (v < 0) v = 0;
  if (v > 64) v = 64;
  sd_setvolume(v);
}

// Note cut and note delay fire on tick y, or on the row's last tick when y lies at or beyond the speed, so a
// count too long for the row still acts before the next row begins.
static bool fires(int32_t y) { return pt_vbcount == y || (y >= pt_vbtempo && pt_vbcount == pt_vbtempo - 1); }

static void start_note(int32_t ch, int32_t note) {
  pt_curperiod[ch] = period_of(ch, note);
  sd_setvolume(pt_curvol[ch]);
  send_period(pt_curperiod[ch]);
  sd_setoffset(0);
}

// Pattern loop: y 0 marks the start row, y n jumps back n times. The jump lands one row early because the
// row advance of the next row start adds one.
static void pattern_loop(int32_t ch, int32_t y) {
  if (y == 0) {
    pt_pattloopstart[ch] = pt_rowcount;
    return;
  }
  bool jump;
  if (pt_pattloop[ch] == 0) {
    pt_pattloop[ch] = y;
    jump = true;
  } else {
    jump = --pt_pattloop[ch] > 0;
  }
  if (jump) pt_rowcount = pt_pattloopstart[ch] - 1;
}

static void tick_zero(int32_t ch, int32_t s, int32_t n, int32_t c, int32_t p) {
  int32_t x = p >> 4, y = p & 15;
  if (s != 0) {
    pt_cursample[ch] = s;
    pt_pan[ch] = pt_defaultpan[ch] * 16;
    pt_curvol[ch] = pt_svol[s];
    // Cxx and 8xx send their own volume and panning below; the sample's defaults would only be overwritten.
    if (c != fx_volume) sd_setvolume(pt_svol[s]);
    if (c != fx_panning) sd_setpanning(pt_pan[ch]);
    sd_setsample(s);
  }
  if (n < no_note) {
    int32_t f = pt_finetune[pt_cursample[ch]];
    pt_curfine[ch] = f;
    pt_curtarget[ch] = tuning[f][n];
    if (c == fx_tone_porta || c == fx_porta_volslide) {
      // the note is only the slide's target: the later ticks carry the playing note there without a restart
    } else if (c == fx_extended && x == ex_delay) {
      return;  // note delay: later_tick starts the note on tick y
    } else {
      pt_curperiod[ch] = pt_curtarget[ch];
      send_period(pt_curperiod[ch]);
      if (c != fx_offset) sd_setoffset(0);  // 9xx starts the sample at its own offset below
      pt_curnote[ch] = n;
    }
  }
  switch (c) {
    case fx_arpeggio:
      if (p != 0) send_period(period_of(ch, pt_curnote[ch]));
      break;
    case fx_panning: pt_pan[ch] = p; sd_setpanning(p); break;
    case fx_offset: sd_setoffset(static_cast<uint32_t>(p) * 256); break;
    case fx_jump: pt_songpos = p - 1; pt_rowcount = 63; break;  // the next row start moves on to p, row 0
    case fx_volume: pt_curvol[ch] = p; sd_setvolume(p); break;  // not held at 64: the tracker sends it as it is
    case fx_break:
      pt_firstline = x * 10 + y;  // the parameter is the row in decimal digits
      if (pt_firstline > 63) pt_firstline = 0;  // a pattern has rows 0..63 only
      pt_rowcount = 63;
      break;
    case fx_extended:
      switch (x) {
        case ex_fine_up: if (pt_curperiod[ch] > period_min) send_period(--pt_curperiod[ch]); break;
        case ex_fine_down: if (pt_curperiod[ch] < period_max) send_period(++pt_curperiod[ch]); break;
        case ex_glissando: pt_glissando[ch] = y; break;
        // Bit 2 of y asks to keep the wave's position, so only 0..3 restart it; the low two bits pick the wave.
        case ex_vibrato_wave: if (y <= 3) pt_vibc[ch] = 0; pt_vibratotable = pt_waveforms[y & 3]; break;
        case ex_finetune: pt_curfine[ch] = y; break;
        case ex_loop: pattern_loop(ch, y); break;
        case ex_tremolo_wave: if (y <= 3) pt_trmc[ch] = 0; pt_tremolotable = pt_waveforms[y & 3]; break;
        case ex_panning: pt_defaultpan[ch] = static_cast<uint8_t>(y); sd_setpanning(y * 16); break;
        case ex_fine_vol_up: if (pt_curvol[ch] <= 63) sd_setvolume(++pt_curvol[ch]); break;
        case ex_fine_vol_down: if (pt_curvol[ch] > 0) sd_setvolume(--pt_curvol[ch]); break;
        case ex_pattern_delay: pt_pattdelay[ch] = y; break;
        default: break;
      }
      break;
    case fx_speed:
      // 32 and up is a tempo, which changes nothing here: the driver ticks at its own fixed rate.
      if (p <= 31) pt_vbtempo = p;
      else pt_bpmtempo = p;
      break;
    default: break;
  }
}

static void later_tick(int32_t ch, int32_t n, int32_t c, int32_t p) {
  int32_t x = p >> 4, y = p & 15;
  switch (c) {
    case fx_arpeggio:
      if (p != 0) {
        int32_t note = pt_curnote[ch];
        int32_t phase = pt_vbcount % 3;
        if (phase == 1) note += x;
        else if (phase == 2) note += y;
        if (note > no_note) note = no_note;  // a row of tuning has 85 columns
        send_period(period_of(ch, note));
      }
      break;
    case fx_slide_up:
      pt_curperiod[ch] -= p;
      if (pt_curperiod[ch] <= period_min - 1) pt_curperiod[ch] = period_min;
      send_period(pt_curperiod[ch]);
      break;
    case fx_slide_down:
      pt_curperiod[ch] += p;
      if (pt_curperiod[ch] > period_max) pt_curperiod[ch] = period_max;
      send_period(pt_curperiod[ch]);
      break;
    case fx_tone_porta:
      if (p != 0) pt_tporta[ch] = p;  // 300 goes on at the speed last given
      tone_slide(ch);
      if (pt_glissando[ch] != 0) {
        // glissando sends whole semitones: the nearest table period not below the slide's
        const uint16_t* row = tuning[pt_curfine[ch]];
        int32_t j = no_note;
        while (j > 0 && row[j] < pt_curperiod[ch]) j--;
        send_period(row[j]);
      } else {
        send_period(pt_curperiod[ch]);
      }
      break;
    case fx_vibrato:
      if (y != 0) pt_vibd[ch] = y;  // a zero nibble keeps the depth or speed last given
      if (x != 0) pt_vibs[ch] = x;
      vibrato_step(ch);
      break;
    case fx_porta_volslide:
      tone_slide(ch);
      send_period(pt_curperiod[ch]);
      volume_slide(ch, p);
      break;
    case fx_vibrato_volslide:
      vibrato_step(ch);
      volume_slide(ch, p);
      break;
    case fx_tremolo:
      if (y != 0) pt_trmd[ch] = 2 * y;  // stored doubled: the tremolo swings volume twice as far as vibrato's period
      if (x != 0) pt_trms[ch] = x;
      tremolo_step(ch);
      break;
    case fx_volslide: volume_slide(ch, p); break;
    case fx_extended:
      if (x == ex_retrigger) {
        if (y != 0 && n < no_note && pt_vbcount % y == 0) start_note(ch, n);
      } else if (x == ex_cut) {
        if (fires(y)) sd_setvolume(0);  // pt_curvol is kept: the next note plays at the channel's volume
      } else if (x == ex_delay) {
        if (n < no_note && fires(y)) {
          pt_curnote[ch] = n;
          start_note(ch, n);
        }
      }
      break;
    default: break;
  }
}

void pt_play() {
  if (pt_channels == 0) return;  // no module taken (or the last one was refused)
  // A speed of 0 (F00) freezes the row: nothing is counted, and every call repeats its tick 0.
  if (pt_vbtempo != 0) {
    pt_vbcount++;
    if (static_cast<uint32_t>(pt_vbcount) >= static_cast<uint32_t>(pt_vbtempo)) {
      pt_vbcount = 0;
      bool delayed = false;
      for (int32_t ch = 0; ch < pt_channels; ch++) {
        if (pt_pattdelay[ch] > 0) {
          pt_pattdelay[ch]--;
          delayed = true;
        }
      }
      // A delayed row starts over: this tick sends nothing, the ticks after it run the row's effects again.
      if (delayed) return;
      pt_rowcount++;
      if (pt_rowcount > 63) {
        pt_songpos++;
        pt_rowcount = pt_firstline;
        pt_firstline = 0;
        if (pt_songpos >= pt_songlen) pt_songpos = pt_repstart;
      }
      // A jump followed by a loop jump on the same row can leave the position outside the song without a
      // wrap; such a row goes to the restart position instead of reading past the order table.
      if (pt_songpos < 0 || pt_songpos >= pt_songlen) pt_songpos = pt_repstart;
      pt_curpattern = pt_order[pt_songpos];
      pt_lineptr = pt_patterns[pt_curpattern] + pt_rowcount * pt_channels * 4;
    }
  }
  if (pt_lineptr == nullptr) return;  // taken but pt_init not yet called
  for (int32_t ch = 0; ch < pt_channels; ch++) {
    const uint8_t* cell = pt_lineptr + 4 * ch;
    int32_t s = cell[0], n = cell[1], c = cell[2], p = cell[3];
    if (s > 31) s = 0;  // the per-sample tables have 32 entries
    sd_selectchannel(ch);
    if (pt_vbcount == 0) tick_zero(ch, s, n, c, p);
    else later_tick(ch, n, c, p);
  }
  publish_position();
}
