// Reads a whole data file into memory for the loaders' byte entries, with a reason a caller can print.
#pragma once
#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <vector>

// The most a picture or line drawing may hold: the largest real one holds 45 KB, and a file far beyond
// that (a sparse file, a picture followed by gigabytes of zeros) is refused by its size before it is read.
constexpr size_t data_file_limit = 16 * 1024 * 1024;

// What read_file_bytes does with a file longer than its limit: refuse it, or read its first `limit` bytes
// (the module and the font, whose formats say where they end).
enum class file_overflow { refuse, cut };

// Why a file of this kind (st_mode) cannot be a data file ("Is a directory", "is a named pipe, not a regular
// file", "is a device, not a regular file", "is not a regular file"), or null for a regular file.
const char* file_kind_problem(mode_t mode);

// Reads the regular file at path into out. False, with out empty and one line in *why, when it cannot be
// opened or read (errno's text: "No such file or directory", "Permission denied"), when it is no regular
// file (above: a named pipe is looked at without waiting for a writer), when it is longer than `limit` and
// `overflow` is refuse ("is N bytes, more than the 16777216 a data file may hold"), or when it does not fit
// in memory ("is too large to read into memory"). With cut, the bytes past `limit` are not read.
bool read_file_bytes(const char* path, std::vector<uint8_t>& out, const char** why, size_t limit = data_file_limit,
                     file_overflow overflow = file_overflow::refuse);
