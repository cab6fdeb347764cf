// The list of the demo's data files and a count of those a folder holds.
#include "shell_files.h"
#include <string>
#include <sys/stat.h>

const char* const shell_data_files[] = {
    "data/groovehero.txt", "data/afrogirl.txt",  "data/heropic.cgm",      "data/basspal.cgm",
    "data/ankels.cgm",     "data/fiske1.cgm",    "data/fiske2.cgm",       "data/discoking.cgm",
    "data/discokingblk.cgm", "data/bottles.cgm", "data/fontti.raw",       "data/stara.cgm",
    "data/stara2.cgm",     "data/da_zoot.mod",
};
const int shell_data_file_count = sizeof shell_data_files / sizeof shell_data_files[0];

int shell_data_files_present(const char* folder, const char** missing) {
  int present = 0;
  *missing = nullptr;
  for (const char* name : shell_data_files) {
    struct stat st;
    if (lstat((std::string(folder) + "/" + name).c_str(), &st) == 0)
      present++;
    else if (!*missing)
      *missing = name;
  }
  return present;
}
