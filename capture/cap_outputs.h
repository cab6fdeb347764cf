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
// "" when `path` may be written as `kind` (or does not exist yet), else what it is, as a message.
std::string cap_output_problem(const std::string& path, cap_output_kind kind);
// Standard input, output and error: a closed one is opened on /dev/null, so that no output file takes its
// number. With `stdout_needed`, a closed standard output is refused instead; "" or what is wrong.
std::string cap_standard_streams(bool stdout_needed);
