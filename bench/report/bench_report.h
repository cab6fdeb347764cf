// The instruction-count drivers' outputs read and turned into the tables of the benchmarks page.
//
//   bench_frames f;  bench_read_frames(in, &f, &why);     // the driver's "frame ..." and "samples N" lines
//   bench_arm_counts c;  bench_read_arm_counts(in, &c, &why);   // the ARM counting plugin's file
//   std::string table = bench_arm_report(f, c, options);
//   std::string music = bench_music_report(runs, seconds, options, &why);   // the music counter's four runs
//
// Readers return false with the reason in *why; the reports take what the readers gave.
#pragma once
#include <cstdint>
#include <istream>
#include <set>
#include <string>
#include <vector>

// One drawn frame as the driver printed it: "frame F ms T position P scene S".
struct bench_frame {
  uint64_t frame;
  int scene;
};
struct bench_frames {
  std::vector<bench_frame> frames;
  uint64_t samples = 0;  // the "samples N" line: output samples rendered in the whole run
};
bool bench_read_frames(std::istream& in, bench_frames* out, std::string* why);

// A function's instructions in the heaviest frame: with the library code it called, and its own.
struct bench_function {
  uint64_t total, self;
  std::string name;  // as the program's symbol table has it (mangled)
};
// The ARM plugin's file: "startup N", "audio N" and "frame N" a region, "heaviest K", "fn TOTAL SELF NAME".
struct bench_arm_counts {
  uint64_t startup = 0, audio = 0, buffers = 0;
  std::vector<uint64_t> frames;
  uint64_t heaviest = 0;  // the heaviest frame, counted from 0
  std::vector<bench_function> functions;
};
bool bench_read_arm_counts(std::istream& in, bench_arm_counts* out, std::string* why);

// One line of the per-scene table: frames drawn, the median (the lower one of an even count) and the most.
struct bench_scene_row {
  size_t frames = 0;
  uint64_t median = 0, heaviest = 0;
};
// Rows for scenes 1..scene_count, then one for all frames; counts[i] belongs to frames[i].
std::vector<bench_scene_row> bench_scene_table(const std::vector<bench_frame>& frames,
                                               const std::vector<uint64_t>& counts, int scene_count);

struct bench_report_options {
  bool markdown = false;  // the ARM table in the page's form (the plain one otherwise)
  size_t top = 12;        // functions listed
  uint64_t every = 1;     // the driver drew every Nth frame
  std::string commit = "unknown";
  std::string module = "data/da_zoot.mod";  // the music report's module, as its heading names it
};
// The ARM report, plain or in the page's form; empty with *why set when frames and counts do not pair up.
std::string bench_arm_report(const bench_frames& frames, const bench_arm_counts& counts,
                             const bench_report_options& options, std::string* why);

// One callgrind dump: its trigger line ("desc: Trigger: ...") and its "totals:" count.
struct bench_dump {
  std::string trigger;
  uint64_t total = 0;
  bool has_total = false;
};
bench_dump bench_read_dump(std::istream& in);
// A dump's own instructions per function ("fn=" blocks, the inclusive cost line after "calls=" left out),
// the most first, ties by name from the end; at most `top`.
std::vector<std::pair<uint64_t, std::string>> bench_self_costs(std::istream& in, size_t top);
// The x86 report's table: a dump made right after one with a frame's start trigger holds that frame, every
// other one but the first (the start-up) audio and the loop between frames. `heaviest_dump` gets the index of
// the dump of the heaviest frame, whose functions the caller lists after it. Empty with *why set on a mismatch.
std::string bench_x86_table(const bench_frames& frames, const std::vector<bench_dump>& dumps,
                            const bench_report_options& options, size_t* heaviest_dump, std::string* why);

// One run of the music counter: the output samples it printed ("samples N") and callgrind's total for it.
struct bench_music_run {
  uint64_t samples = 0, instructions = 0;
};
// The music report from the runs of our plain and interpolating mixers and libxmp's nearest and linear, in
// that order: instructions per output sample each and ours over libxmp's, as a fenced block when
// options.markdown (the page's form). Empty with *why set when a run rendered no sample.
std::string bench_music_report(const bench_music_run (&runs)[4], int seconds, const bench_report_options& options,
                               std::string* why);

// A function as the page names it: the demangled name without its parameter list, qualifiers and clone
// suffixes; a namespace in parentheses, "(anonymous namespace)", is part of the name.
std::string bench_short_name(const std::string& demangled);

// The function map the ARM plugin reads, "START END KIND NAME" in hex a function, from `nm -n -S
// --defined-only` of the program; KIND is E for a name in `own`, S, A, F, I for the markers, L otherwise.
// A function without a size ends where the next begins.
std::string bench_function_map(std::istream& program_nm, const std::set<std::string>& own);
// The code symbols (T, t, W, w) of `nm --defined-only` output.
std::set<std::string> bench_code_symbols(std::istream& nm);
// A symbol name demangled, or as it is when it is not a mangled C++ name.
std::string bench_demangle(const std::string& name);
