// The demo's data files by name, for the data folder search and for the outputs that must never replace them.
#pragma once

// Every file start-up reads, as it opens them: relative to the folder that holds data/.
extern const char* const shell_data_files[];
extern const int shell_data_file_count;

// How many of the data files stand under `folder`/data (any kind of entry: a broken one is the loader's to
// name), and the first that does not in *missing (null when all do).
int shell_data_files_present(const char* folder, const char** missing);
