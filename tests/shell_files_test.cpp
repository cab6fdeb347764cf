// The list of the demo's data files against the data folder itself, and the count the data search relies on.
#include <gtest/gtest.h>
#include <dirent.h>
#include <set>
#include <string>
#include "shell_files.h"

namespace {

TEST(ShellDataFiles, ListIsExactlyTheDataFolder) {
  std::set<std::string> on_disk;
  DIR* dir = opendir(JR_SOURCE_DIR "/data");
  ASSERT_NE(dir, nullptr);
  while (dirent* e = readdir(dir))
    if (e->d_name[0] != '.') on_disk.insert(std::string("data/") + e->d_name);
  closedir(dir);
  std::set<std::string> listed(shell_data_files, shell_data_files + shell_data_file_count);
  EXPECT_EQ(listed.size(), static_cast<size_t>(shell_data_file_count)) << "a file is listed twice";
  EXPECT_EQ(listed, on_disk);
}

TEST(ShellDataFiles, PresentCountsAWholeAndAMissingFolder) {
  const char* missing = "unset";
  EXPECT_EQ(shell_data_files_present(JR_SOURCE_DIR, &missing), shell_data_file_count);
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(shell_data_files_present(JR_SOURCE_DIR "/no-such-folder", &missing), 0);
  EXPECT_STREQ(missing, shell_data_files[0]);
}

}  // namespace
