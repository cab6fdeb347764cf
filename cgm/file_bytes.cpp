// The loaders' file entry: regular files only, their size looked at before a byte is read.
// A 32-bit machine's stat would fail on a file of 2 GB or more instead of giving its size.
#define _FILE_OFFSET_BITS 64
#include "file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

const char* file_kind_problem(mode_t mode) {
  if (S_ISREG(mode)) return nullptr;
  if (S_ISDIR(mode)) return std::strerror(EISDIR);
  if (S_ISFIFO(mode)) return "is a named pipe, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
  return "is not a regular file";
}

namespace {
// Holds the descriptor until the read is over, however it ends.
struct open_file {
  int fd;
  ~open_file() {
    if (fd >= 0) close(fd);
  }
};

bool refuse(std::vector<uint8_t>& out, const char** why, const char* reason) {
  out.clear();
  out.shrink_to_fit();
  *why = reason;
  return false;
}
}  // namespace

bool read_file_bytes(const char* path, std::vector<uint8_t>& out, const char** why, size_t limit,
                     file_overflow overflow) {
  static char size_text[96];
  out.clear();
  // A named pipe would hold the open until a writer came, and a device's open may already act: both are
  // told apart by their name's kind first, and the open itself never waits (the descriptor's kind is
  // looked at again, in case the name changed in between).
  struct stat st;
  if (stat(path, &st) != 0) return refuse(out, why, std::strerror(errno));
  if (const char* kind = file_kind_problem(st.st_mode)) return refuse(out, why, kind);
  open_file f{open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (f.fd < 0) return refuse(out, why, std::strerror(errno));
  if (fstat(f.fd, &st) != 0) return refuse(out, why, std::strerror(errno));
  if (const char* kind = file_kind_problem(st.st_mode)) return refuse(out, why, kind);
  const auto size = static_cast<unsigned long long>(st.st_size);
  if (overflow == file_overflow::refuse && size > limit) {
    std::snprintf(size_text, sizeof size_text, "is %llu bytes, more than the %zu a data file may hold", size, limit);
    return refuse(out, why, size_text);
  }
  // One more byte than the limit is asked for, to see whether a file that grew since fstat passes it.
  const size_t want = overflow == file_overflow::refuse && limit < SIZE_MAX ? limit + 1 : limit;
  try {
    out.reserve(size < want ? static_cast<size_t>(size) : want);
    uint8_t chunk[65536];
    while (out.size() < want) {
      size_t room = want - out.size() < sizeof chunk ? want - out.size() : sizeof chunk;
      ssize_t n = read(f.fd, chunk, room);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return refuse(out, why, std::strerror(errno));
      if (n == 0) break;
      out.insert(out.end(), chunk, chunk + n);
    }
  } catch (const std::bad_alloc&) {
    return refuse(out, why, "is too large to read into memory");
  }
  if (out.size() > limit) {
    std::snprintf(size_text, sizeof size_text, "is more than the %zu bytes a data file may hold", limit);
    return refuse(out, why, size_text);
  }
  return true;
}
