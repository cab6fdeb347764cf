// The capture's output names, fixed against the starting folder, and the kinds of file it will write to.
#include "cap_outputs.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

static std::string start_folder;  // where the person started the program; start-up changes to data/'s folder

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

std::string cap_output_problem(const std::string& path, cap_output_kind kind) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return errno == ENOENT ? "" : std::strerror(errno);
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
