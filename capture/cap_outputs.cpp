// The capture's output names, fixed against the starting folder, and the kinds of file it will write to.
#include "cap_outputs.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

static std::string start_folder;  // where the person started the program; start-up changes to data/'s folder

// A file no output may be, by device and inode, with what it is for the message.
struct kept_file {
  dev_t dev;
  ino_t ino;
  std::string what;
};
static std::vector<kept_file> kept;

static void keep(const struct stat& st, std::string what) { kept.push_back({st.st_dev, st.st_ino, std::move(what)}); }

void cap_outputs_keep_data(const char* const* names, int count) {
  for (int i = 0; i < count; i++) {
    struct stat st;
    if (stat(names[i], &st) == 0) keep(st, std::string("is the demo's data file ") + names[i] + ", not an output");
  }
}

void cap_outputs_keep_stdout() {
  struct stat st, null_device;
  if (fstat(STDOUT_FILENO, &st) != 0) return;
  // Frames thrown into the null device mix with nothing there: the WAV may be thrown away beside them.
  if (S_ISCHR(st.st_mode) && stat("/dev/null", &null_device) == 0 && S_ISCHR(null_device.st_mode) &&
      st.st_rdev == null_device.st_rdev)
    return;
  keep(st, "is standard output, where the frames go");
}

std::string cap_outputs_begin() {
  std::vector<char> cwd(4096);
  while (!getcwd(cwd.data(), cwd.size())) {
    if (errno != ERANGE) return std::string("the current folder: ") + std::strerror(errno);
    cwd.resize(cwd.size() * 2);
  }
  start_folder = cwd.data();
  return "";
}

std::string cap_output_path(const std::string& name) {
  if (name.empty() || name[0] == '/') return name;
  return start_folder == "/" ? "/" + name : start_folder + "/" + name;
}

std::string cap_output_kept(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return "";
  for (const kept_file& k : kept)
    if (k.dev == st.st_dev && k.ino == st.st_ino) return k.what;
  return "";
}

bool cap_outputs_same(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  size_t ia = a.rfind('/'), ib = b.rfind('/');
  if (ia == std::string::npos || ib == std::string::npos || a.compare(ia, std::string::npos, b, ib) != 0) return a == b;
  std::string da = ia ? a.substr(0, ia) : "/", db = ib ? b.substr(0, ib) : "/";
  if (stat(da.c_str(), &sa) == 0 && stat(db.c_str(), &sb) == 0) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return a == b;
}

std::string cap_output_problem(const std::string& path, cap_output_kind kind) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return errno == ENOENT ? "" : std::strerror(errno);
  for (const kept_file& k : kept)
    if (k.dev == st.st_dev && k.ino == st.st_ino) return k.what;
  if (S_ISREG(st.st_mode)) return "";
  if (S_ISDIR(st.st_mode)) return "is a folder";
  const bool stream = S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode);
  if (stream && kind == cap_output_kind::file_or_stream) return "";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "is a device, not a regular file";
  if (S_ISFIFO(st.st_mode)) return "is a named pipe, not a regular file";
  return "is not a regular file";
}

std::string cap_standard_streams(bool stdout_needed) {
  if (stdout_needed && fcntl(STDOUT_FILENO, F_GETFD) < 0) return "standard output is closed";
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) >= 0) continue;
    // open takes the lowest free number, which is this one.
    int got = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (got != fd) {
      if (got >= 0) close(got);
      return "cannot open /dev/null for a closed standard stream";
    }
  }
  return "";
}
