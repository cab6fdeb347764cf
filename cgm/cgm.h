// CGM clear-text loader: colour table and primitives in 16.16 model units, filled polygons cut into triangles.
//
//   cgm_picture* p = cgm_load("data/fiske1.cgm");   // null, and cgm_errorstr says why
//   cgm_picture* q = cgm_load_bytes(bytes, size);     // the same from memory
//   for (cgm_prim* r = p->prims; r; r = r->next) ...  // file order is drawing order
//
// A damaged picture never fails half-way: the load stops at the end of the bytes and keeps what it read.
// It is refused when there is no "BEGMF" first and when an element has more than cgm_max_points points.
#pragma once
#include <cstddef>
#include <cstdint>

struct cgm_mesh;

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
  // The box of tri's points, made by the load (has_box false in a primitive made by hand, after tri was
  // changed, or for a box reaching 2^17 from 0): a placement that puts the whole box beside the buffer draws
  // none of the triangles.
  bool has_box = false;
  int32_t box_x0 = 0, box_y0 = 0, box_x1 = 0, box_y1 = 0;
  // tri's corners and edges as shared points, in groups the rasteriser fills a row at a time (cgm_mesh.h),
  // made by the load for a fill of two triangles or more. Null in a primitive made by hand; tri must not be
  // changed while it is set.
  cgm_mesh* mesh = nullptr;
};

struct cgm_picture {
  uint32_t colors[200];  // 0x00RRGGBB per slot; entry 0 and slots above ncolors are 0
  int32_t ncolors;       // slots filled
  uint32_t background;   // "backcolr", 0 when the file gives none
  cgm_prim* prims;       // first primitive in file order, or null
};

// Points one polygon, line or rect may have. Real drawings stay far below it (converted drawings reach about
// 2,500); the triangulation of the worst shapes at the limit takes a few milliseconds.
constexpr int32_t cgm_max_points = 4096;

// Why the last load returned null, one line to print after the file's name; "" after a load that succeeded:
//   errno's text when the file cannot be opened or read ("No such file or directory", "Is a directory"),
//   what else keeps it from being read (read_file_bytes, file_bytes.h: a pipe or a device, more than 16 MB),
//   "is too large to read into memory",
//   "is not a CGM clear-text picture (no BEGMF first): byte N begins "WORD"" (or ": it holds no words"),
//   "has an element of more than 4096 points at byte N" (N: where the element's keyword begins).
// Gives back a picture and its primitives (null is ignored). The demo keeps its pictures for the whole run;
// tools and fuzz targets that load many give them back here.
void cgm_free(cgm_picture* picture);

extern const char* cgm_errorstr;

// File colour index (0..99) -> colour slot. Kept from one load to the next; 0 where no load set it.
extern uint32_t clut[100];

// Loads a picture from `size` bytes (not kept after the call); null when they are refused (above).
// Never freed. Point coordinates are held within +-(2^30 - 1) file units.
cgm_picture* cgm_load_bytes(const uint8_t* bytes, size_t size);
// Reads the file whole and loads it with cgm_load_bytes; null also when it cannot be opened or read.
cgm_picture* cgm_load(const char* path);

// 1 when T lies strictly left of the directed line A->B (y up), else 0. Exact whenever the differences of
// the coordinates stay below 2^31 (as the loader's points do); never overflows.
int32_t leftof(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t tx, int32_t ty);

// Cuts the first n points of `points` (x, y pairs, |coordinates| < 2^30) into primitive->tri by ear
// clipping and sets primitive->ntri (n - 2, or 0 when it gives up or n < 3). Reorders `points` in place.
void cgm_triangulate(cgm_prim* primitive, int32_t* points, int32_t n);
