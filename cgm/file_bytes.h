// Reads a whole file into memory for the loaders' byte entries, with a reason a caller can print.
#pragma once
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

// Reads at most `limit` bytes of the file at path into out (the rest of a longer file is not read).
// False when it cannot be opened or read, with errno's text in *why ("No such file or directory",
// "Permission denied", "Is a directory"), or when it does not fit in memory.
inline bool read_file_bytes(const char* path, std::vector<uint8_t>& out, const char** why, size_t limit = SIZE_MAX) {
  out.clear();
  std::FILE* f = std::fopen(path, "rb");
  if (!f) {
    *why = std::strerror(errno);
    return false;
  }
  bool ok = true;
  try {
    uint8_t chunk[65536];
    while (out.size() < limit) {
      size_t want = limit - out.size() < sizeof chunk ? limit - out.size() : sizeof chunk;
      size_t n = std::fread(chunk, 1, want, f);
      out.insert(out.end(), chunk, chunk + n);
      if (n < want) break;
    }
    if (std::ferror(f)) {
      *why = std::strerror(errno);
      ok = false;
    }
  } catch (const std::bad_alloc&) {
    *why = "is too large to read into memory";
    ok = false;
  }
  std::fclose(f);
  if (!ok) {
    out.clear();
    out.shrink_to_fit();
  }
  return ok;
}
