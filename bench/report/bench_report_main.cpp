// bench_report: the benchmark scripts' reporter, from the drivers' output files to the benchmarks page's tables.
//
//   bench_report map PROGRAM_NM OWN_NM             the ARM counter's function map (nm outputs in, map out)
//   bench_report arm FRAMES COUNTS [options]        the ARM table from the driver's lines and the counter's file
//   bench_report x86 FRAMES DUMPS [options]         the x86 table from the driver's lines and callgrind's dumps
//                                                  DUMPS.1, DUMPS.2, ...
//   bench_report music DIR SECONDS [options]        the music table from DIR/MODE.out (the counter's "samples
//                                                  N") and DIR/MODE.cg (its callgrind dump), MODE plain,
//                                                  linear, xmp-nearest, xmp-linear
// options: --markdown (arm, music: the page's form), --top N functions, --every N (the driver's), --commit
// NAME, --module NAME (music: the module the heading names).
#include "bench_report.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

int fail(const std::string& what) {
  std::fprintf(stderr, "bench_report: %s\n", what.c_str());
  return 1;
}

int usage() {
  std::fputs("usage: bench_report map PROGRAM_NM OWN_NM\n"
             "       bench_report arm FRAMES COUNTS [--markdown] [--top N] [--every N] [--commit NAME]\n"
             "       bench_report x86 FRAMES DUMPS [--top N] [--every N] [--commit NAME]\n"
             "       bench_report music DIR SECONDS [--markdown] [--commit NAME] [--module NAME]\n",
             stderr);
  return 2;
}

bool open_file(const std::string& path, std::ifstream* in) {
  in->open(path);
  return in->good();
}

bool read_frames(const std::string& path, bench_frames* frames, std::string* why) {
  std::ifstream in;
  if (!open_file(path, &in)) {
    *why = "cannot read " + path;
    return false;
  }
  if (!bench_read_frames(in, frames, why)) {
    *why = path + ": " + *why;
    return false;
  }
  return true;
}

// Callgrind's dumps of one run, base.1, base.2, ..., in the order of their numbers.
std::vector<std::string> dump_files(const std::string& base) {
  namespace fs = std::filesystem;
  const fs::path b(base);
  const fs::path folder = b.has_parent_path() ? b.parent_path() : fs::path(".");
  const std::string prefix = b.filename().string() + ".";
  std::vector<std::pair<unsigned long long, std::string>> found;
  std::error_code e;
  for (const auto& entry : fs::directory_iterator(folder, e)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    const std::string n = name.substr(prefix.size());
    if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos) continue;
    found.emplace_back(std::strtoull(n.c_str(), nullptr, 10), entry.path().string());
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> files;
  for (auto& f : found) files.push_back(f.second);
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return usage();
  const std::string command = argv[1];
  bench_report_options o;
  for (int i = 4; i < argc; i++) {
    const std::string a = argv[i];
    if (a == "--markdown") {
      o.markdown = true;
    } else if ((a == "--top" || a == "--every" || a == "--commit" || a == "--module") && i + 1 < argc) {
      const char* v = argv[++i];
      if (a == "--top") o.top = std::strtoull(v, nullptr, 10);
      if (a == "--every") o.every = std::strtoull(v, nullptr, 10);
      if (a == "--commit") o.commit = v;
      if (a == "--module") o.module = v;
    } else {
      return usage();
    }
  }
  std::string why;
  if (command == "map") {
    std::ifstream program, own;
    if (!open_file(argv[2], &program)) return fail(std::string("cannot read ") + argv[2]);
    if (!open_file(argv[3], &own)) return fail(std::string("cannot read ") + argv[3]);
    std::fputs(bench_function_map(program, bench_code_symbols(own)).c_str(), stdout);
    return 0;
  }
  bench_frames frames;
  if (command == "arm") {
    if (!read_frames(argv[2], &frames, &why)) return fail(why);
    std::ifstream in;
    if (!open_file(argv[3], &in)) return fail(std::string("cannot read ") + argv[3]);
    bench_arm_counts counts;
    if (!bench_read_arm_counts(in, &counts, &why)) return fail(std::string(argv[3]) + ": " + why);
    const std::string report = bench_arm_report(frames, counts, o, &why);
    if (report.empty()) return fail(why);
    std::fputs(report.c_str(), stdout);
    return 0;
  }
  if (command == "x86") {
    if (!read_frames(argv[2], &frames, &why)) return fail(why);
    const std::vector<std::string> files = dump_files(argv[3]);
    if (files.empty()) return fail(std::string("no callgrind dumps ") + argv[3] + ".1, " + argv[3] + ".2, ...");
    std::vector<bench_dump> dumps;
    for (const std::string& f : files) {
      std::ifstream in;
      if (!open_file(f, &in)) return fail("cannot read " + f);
      dumps.push_back(bench_read_dump(in));
    }
    size_t heaviest = 0;
    const std::string table = bench_x86_table(frames, dumps, o, &heaviest, &why);
    if (table.empty()) return fail(why);
    std::fputs(table.c_str(), stdout);
    std::ifstream in;
    if (!open_file(files[heaviest], &in)) return fail("cannot read " + files[heaviest]);
    for (const auto& [cost, name] : bench_self_costs(in, o.top))
      std::printf("%12llu  %s\n", static_cast<unsigned long long>(cost), name.c_str());
    return 0;
  }
  if (command == "music") {
    static const char* const modes[4] = {"plain", "linear", "xmp-nearest", "xmp-linear"};
    const std::string dir = argv[2];
    const int seconds = std::atoi(argv[3]);
    bench_music_run runs[4];
    for (int i = 0; i < 4; i++) {
      const std::string base = dir + "/" + modes[i];
      if (!read_frames(base + ".out", &frames, &why)) return fail(why);
      std::ifstream in;
      if (!open_file(base + ".cg", &in)) return fail("cannot read " + base + ".cg");
      const bench_dump dump = bench_read_dump(in);
      if (!dump.has_total) return fail(base + ".cg has no totals line");
      runs[i] = {frames.samples, dump.total};
    }
    const std::string report = bench_music_report(runs, seconds, o, &why);
    if (report.empty()) return fail(why);
    std::fputs(report.c_str(), stdout);
    return 0;
  }
  return usage();
}
