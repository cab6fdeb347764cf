// Test helpers for the loaders: the project's data files as bytes, and text as bytes for the byte entries.
#pragma once
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The file's bytes, read without the loaders' own reader; empty when it cannot be read.
inline std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The source tree's data/NAME.
inline std::string data_file(const std::string& name) { return std::string(JR_SOURCE_DIR) + "/data/" + name; }

inline const uint8_t* bytes_of(const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); }
