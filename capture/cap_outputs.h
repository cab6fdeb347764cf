// The capture's output names: fixed against the folder the program was started in, and looked at before
// any work so that nothing but a regular file (or a stream where that is the point) is ever written to.
#pragma once
#include <string>

// What an output may already be.
enum class cap_output_kind {
  file_only,        // a regular file or nothing yet (the MP4, a WAV the video reads back)
  file_or_stream,   // also a character device or a named pipe, written in place (a WAV to /dev/null, a pipe)
};

// Remembers the current folder; call before anything can change it. "" or what is wrong.
std::string cap_outputs_begin();
// `name` made absolute against the folder cap_outputs_begin saw; absolute names are kept as they are.
std::string cap_output_path(const std::string& name);
// "" when `path` may be written as `kind` (or does not exist yet), else what it is, as a message: also when it
// is, under any name or link, a file kept apart below.
std::string cap_output_problem(const std::string& path, cap_output_kind kind);
// "" unless `path` is, under any name or link, a file kept apart below; then what it is, as a message.
std::string cap_output_kept(const std::string& path);
// True when absolute names `a` and `b` are one file: the same existing file (links too), or the same name
// in one folder.
bool cap_outputs_same(const std::string& a, const std::string& b);
// The demo's data files (names relative to the current folder, which holds data/) become files no output may
// be; the ones that cannot be looked at are left to start-up, which reads them.
void cap_outputs_keep_data(const char* const* names, int count);
// Standard output, where the raw frames go, becomes a file no other output may be.
void cap_outputs_keep_stdout();
// Standard input, output and error: a closed one is opened on /dev/null, so that no output file takes its
// number. With `stdout_needed`, a closed standard output is refused instead; "" or what is wrong.
std::string cap_standard_streams(bool stdout_needed);
