// Test helpers for the loaders: the project's data files as bytes, text as bytes for the byte entries, and
// handles that give back what a load returned.
#pragma once
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cgm.h"
#include "drawing.h"

// The file's bytes, read without the loaders' own reader; empty when it cannot be read.
inline std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The source tree's data/NAME.
inline std::string data_file(const std::string& name) { return std::string(JR_SOURCE_DIR) + "/data/" + name; }

inline const uint8_t* bytes_of(const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); }

// A loaded picture, given back with cgm_free when the handle goes (the demo keeps its own for the whole run).
struct picture_free {
  void operator()(cgm_picture* p) const { cgm_free(p); }
};
using picture_ptr = std::unique_ptr<cgm_picture, picture_free>;

// A loaded line drawing, given back with drawing_free when the handle goes.
struct drawing_giver {
  void operator()(line_drawing* d) const { drawing_free(d); }
};
using drawing_ptr = std::unique_ptr<line_drawing, drawing_giver>;

// The loaders' file and byte entries, the result owned.
inline picture_ptr picture_file(const std::string& path) { return picture_ptr(cgm_load(path.c_str())); }
inline picture_ptr picture_bytes(const std::vector<uint8_t>& bytes) {
  return picture_ptr(cgm_load_bytes(bytes.data(), bytes.size()));
}
inline drawing_ptr drawing_file(const std::string& path) { return drawing_ptr(drawing_load(path.c_str())); }
