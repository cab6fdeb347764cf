// CGM clear-text loader: colour table and primitives in 16.16 model units, filled polygons cut into triangles.
#pragma once
#include <cstdint>

struct cgm_prim {
  uint32_t flags;        // bit 0: draw the outline; bit 1: draw the fill
  int32_t width;         // outline width in dots
  uint32_t fill_color;   // colour slot of the fill
  uint32_t line_color;   // colour slot of the outline
  int32_t ntri;          // triangles in tri (valid when bit 1 is set)
  int32_t nvert;         // points in vert
  int32_t* vert;         // nvert points, x then y
  int32_t* tri;          // ntri triangles, x0 y0 x1 y1 x2 y2
  cgm_prim* next;        // null at the end of the list
};

struct cgm_picture {
  uint32_t colors[200];  // 0x00RRGGBB per slot; entry 0 and slots above ncolors are 0
  int32_t ncolors;       // slots filled
  uint32_t background;   // "backcolr", 0 when the file gives none
  cgm_prim* prims;       // first primitive in file order, or null
};

// Loads a picture; null when the file cannot be opened or is not a CGM clear-text picture. Never freed.
cgm_picture* cgm_load(const char* path);
