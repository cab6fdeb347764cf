// A small SVG reader: the elements, paths, transforms and paint of plain clip art, flattened to point lists.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct svg_point {
  double x, y;
};

// One painted shape in document order: its subpaths already flattened and transformed to user space.
struct svg_shape {
  std::vector<std::vector<svg_point>> subpaths;
  std::vector<bool> closed;  // one flag per subpath
  bool has_fill = false;
  bool has_stroke = false;
  uint32_t fill = 0;         // 0x00RRGGBB
  uint32_t stroke = 0;
  double fill_opacity = 1.0;
  double stroke_opacity = 1.0;
  double stroke_width = 1.0;  // in user space, already scaled by the transform
  bool evenodd = false;
};

// Reads the SVG file and flattens every painted shape; curves become chords of about `flatness` user units
// (at most 64 per curve). Returns false when the file cannot be read.
bool svg_read(const std::string& path, double flatness, std::vector<svg_shape>* shapes);
