// The benchmark reporter: frame lines and counts in, the page's tables out, on small hand-made runs.
#include <gtest/gtest.h>
#include <sstream>
#include "bench_report.h"
#include "timeline_scenes.h"

namespace {

bench_frames frames_of(const std::string& text) {
  std::istringstream in(text);
  bench_frames f;
  std::string why;
  EXPECT_TRUE(bench_read_frames(in, &f, &why)) << why;
  return f;
}

bench_arm_counts counts_of(const std::string& text) {
  std::istringstream in(text);
  bench_arm_counts c;
  std::string why;
  EXPECT_TRUE(bench_read_arm_counts(in, &c, &why)) << why;
  return c;
}

// Five frames: scene 1 has three (an odd count), scene 3 two (even: the lower median), scene 2 none.
const char* const five_frames =
    "frame 0 ms 0 position 0 scene 1\n"
    "frame 1 ms 20 position 3 scene 1\n"
    "frame 2 ms 40 position 6 scene 1\n"
    "frame 3 ms 60 position 400 scene 3\n"
    "frame 4 ms 80 position 401 scene 3\n"
    "samples 1000\n";
const char* const five_counts =
    "startup 22826310\n"
    "audio 12000\nframe 300\nframe 100\naudio 13000\nframe 200\nframe 1500000\nframe 1000000\n"
    "idle 5\nheaviest 3\n"
    "fn 959477 890669 _Z7cgm_triPhiiiiiii\n"
    "fn 258347 258237 _Z13shell_presentPKh\n"
    "fn 5 5 main\n";

TEST(BenchReport, SceneTableTakesTheLowerMedianAndTheMost) {
  const bench_frames f = frames_of(five_frames);
  const bench_arm_counts c = counts_of(five_counts);
  const auto rows = bench_scene_table(f.frames, c.frames, timeline_scene_count);
  ASSERT_EQ(rows.size(), static_cast<size_t>(timeline_scene_count) + 1);
  struct { size_t row, frames; uint64_t median, heaviest; } cases[] = {
      {0, 3, 200, 300},           // 100 200 300
      {1, 0, 0, 0},               // no frame
      {2, 2, 1000000, 1500000},   // 1000000 1500000: the lower of the two
      {static_cast<size_t>(timeline_scene_count), 5, 300, 1500000},  // all frames
  };
  for (const auto& k : cases) {
    EXPECT_EQ(rows[k.row].frames, k.frames) << "row " << k.row;
    EXPECT_EQ(rows[k.row].median, k.median) << "row " << k.row;
    EXPECT_EQ(rows[k.row].heaviest, k.heaviest) << "row " << k.row;
  }
}

TEST(BenchReport, ArmReportInBothForms) {
  const bench_frames f = frames_of(five_frames);
  const bench_arm_counts c = counts_of(five_counts);
  bench_report_options o;
  o.commit = "abc1234";
  o.top = 2;
  std::string why;
  const std::string plain = bench_arm_report(f, c, o, &why);
  EXPECT_NE(plain.find("ARM instructions (executed guest instructions under qemu-arm), commit abc1234\n"
                       "scene   frames       median     heaviest\n"
                       "1            3          200          300\n"
                       "2            0            0            0\n"),
            std::string::npos) << plain;
  EXPECT_NE(plain.find("audio: 25000 in 2 buffers, 1000 samples: 25.00 per output sample\n"
                       "heaviest frame: frame 3 (scene 3), 1500000; top functions (total with the library code "
                       "they call, self):\n"
                       "      959477     890669  cgm_tri(unsigned char*, int, int, int, int, int, int, int)\n"
                       "      258347     258237  shell_present(unsigned char const*)\n"),
            std::string::npos) << plain;
  EXPECT_EQ(plain.find("main"), std::string::npos) << "--top 2 lists two";

  o.markdown = true;
  o.every = 10;
  const std::string md = bench_arm_report(f, c, o, &why);
  EXPECT_EQ(md.substr(0, 82), "| scene | frames | median frame | heaviest frame |\n|---|---:|---:|---:|\n| 1 | 3 | ");
  EXPECT_NE(md.find("| 3 | 2 | 1.00 M | 1.50 M |\n"), std::string::npos) << md;
  EXPECT_NE(md.find("Start-up (everything before the first frame) 22.83 M; audio 25.0 instructions per output "
                    "sample. Heaviest frame: frame 3 (scene 3), where `cgm_tri` 0.96 M, `shell_present` 0.26 M "
                    "(with the library code each calls). Measured at commit abc1234, every 10th frame.\n"),
            std::string::npos) << md;

  bench_arm_counts short_by_one = c;
  short_by_one.frames.pop_back();
  short_by_one.heaviest = 0;
  EXPECT_EQ(bench_arm_report(f, short_by_one, o, &why), "");
  EXPECT_EQ(why, "frames and counts do not match: 5 and 4");
}

// The page names a function without its parameters; the brackets of an anonymous namespace, of a function
// pointer among the parameters and of a clone suffix are not a parameter list's.
TEST(BenchReport, ShortNamesKeepNamespacesAndDropParametersAndClones) {
  const struct { const char *demangled, *page; } cases[] = {
      {"cgm_tri(unsigned char*, int, int, int, int, int, int, int)", "cgm_tri"},
      {"(anonymous namespace)::skip(unsigned char const*, int, int, int, bool)", "(anonymous namespace)::skip"},
      {"(anonymous namespace)::make(cgm_sprite*) [clone .constprop.0]", "(anonymous namespace)::make"},
      {"cgm_render(cgm_picture const*, unsigned char*, void (*)(int, int, int*, int*))", "cgm_render"},
      {"void line_pixels<int, true, false, false>(unsigned char*, int)", "void line_pixels<int, true, false, false>"},
      {"std::vector<int>::size() const", "std::vector<int>::size"},
      {"main", "main"},
      {"__aeabi_idiv", "__aeabi_idiv"},
  };
  for (const auto& k : cases) EXPECT_EQ(bench_short_name(k.demangled), k.page) << k.demangled;
}

// The music table: instructions per output sample of each run and ours over libxmp's, in both forms.
TEST(BenchReport, MusicReportGivesPerSampleFiguresAndRatios) {
  const bench_music_run runs[4] = {{1000, 18400}, {1000, 61730}, {1000, 73660}, {1000, 103440}};
  bench_report_options o;
  o.commit = "abc1234";
  std::string why;
  const std::string plain = bench_music_report(runs, 120, o, &why);
  EXPECT_EQ(plain,
            "instructions per output sample (callgrind Ir), data/da_zoot.mod, first 120 s, commit abc1234\n"
            "ours, plain                   18.40\n"
            "ours, interpolating           61.73\n"
            "libxmp, nearest               73.66\n"
            "libxmp, linear               103.44\n"
            "ours / libxmp: plain 0.250 of nearest, interpolating 0.597 of linear\n");
  o.markdown = true;
  EXPECT_EQ(bench_music_report(runs, 120, o, &why), "```\n" + plain + "```\n");

  bench_music_run silent[4] = {runs[0], runs[1], runs[2], runs[3]};
  silent[2].samples = 0;
  EXPECT_EQ(bench_music_report(silent, 120, o, &why), "");
  EXPECT_EQ(why, "the run of libxmp, nearest rendered no sample");
}

TEST(BenchReport, ReadersRefuseLinesTheDriversNeverWrite) {
  const char* const bad_frames[] = {"frame 1 ms 20 position 3\n", "frame x ms 20 position 3 scene 1\n",
                                    "samples\n"};
  for (const char* text : bad_frames) {
    std::istringstream in(text);
    bench_frames f;
    std::string why;
    EXPECT_FALSE(bench_read_frames(in, &f, &why)) << text;
  }
  std::istringstream in("frame -5\n");
  bench_arm_counts c;
  std::string why;
  EXPECT_FALSE(bench_read_arm_counts(in, &c, &why));
}

// Three dumps as callgrind writes them with a dump before every frame's start and every idle stretch: the
// start-up, the frame (the dump after the frame-start trigger), and audio.
TEST(BenchReport, X86FramesAreTheDumpsAfterAFrameStart) {
  const bench_frames f = frames_of("frame 0 ms 0 position 0 scene 1\nsamples 100\n");
  const std::vector<bench_dump> dumps = {
      {"desc: Trigger: --dump-before=arm_bench_frame_begin", 5000, true},
      {"desc: Trigger: --dump-before=arm_bench_idle", 700, true},
      {"desc: Trigger: --dump-before=arm_bench_frame_begin", 250, true},
  };
  size_t heaviest = 9;
  std::string why;
  const std::string t = bench_x86_table(f, dumps, bench_report_options{}, &heaviest, &why);
  EXPECT_EQ(heaviest, 1u);
  EXPECT_NE(t.find("1            1          700          700\n"), std::string::npos) << t;
  EXPECT_NE(t.find("audio and the loop between frames: 2.50 per output sample (100 samples)\n"), std::string::npos) << t;

  // Own costs: the line after a call is the call's inclusive cost and is left out.
  std::istringstream dump(
      "fn=b\n10 5\ncfn=a\ncalls=1 0\n11 900\n12 7\n"
      "fn=a\n3 30\n"
      "fn=c\n4 12\n");
  const auto costs = bench_self_costs(dump, 2);
  ASSERT_EQ(costs.size(), 2u);
  EXPECT_EQ(costs[0], std::make_pair(uint64_t{30}, std::string("a")));
  EXPECT_EQ(costs[1], std::make_pair(uint64_t{12}, std::string("c"))) << "b's own 5 + 7 tie with c: c first";
}

TEST(BenchReport, FunctionMapMarksOwnCodeLibraryAndMarkers) {
  std::istringstream own("\nshell_present.cpp.o:\n00000000 T _Z13shell_presentPKh\n00000010 D dest\n");
  std::istringstream program(
      "00010158 T _init\n"
      "00010170 0000005c T _Z13shell_presentPKh\n"
      "00010170 0000005c T shell_present_alias\n"
      "000101cc 00000004 T arm_bench_frame_begin\n"
      "000101d0 00000010 D data_is_left_out\n"
      "00010200 00000008 t memcpy\n");
  EXPECT_EQ(bench_function_map(program, bench_code_symbols(own)),
            "10158 10170 L _init\n"
            "10170 101cc E _Z13shell_presentPKh\n"
            "101cc 101d0 F arm_bench_frame_begin\n"
            "10200 10208 L memcpy\n");
}

}  // namespace
