// The CGM loader: colour tables and clut, attributes and flags, point lists, normalisation and bad input.
// The huge files are made with a 64-bit off_t on a 32-bit machine too.
#define _FILE_OFFSET_BITS 64
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cgm.h"
#include "drawing.h"
#include "file_bytes.h"
#include "test_files.h"

namespace {

picture_ptr load(const std::string& text) { return picture_ptr(cgm_load_bytes(bytes_of(text), text.size())); }

std::vector<cgm_prim*> prims(const cgm_picture* p) {
  std::vector<cgm_prim*> out;
  for (cgm_prim* q = p->prims; q; q = q->next) out.push_back(q);
  return out;
}
std::vector<cgm_prim*> prims(const picture_ptr& p) { return prims(p.get()); }

std::vector<int32_t> verts(const cgm_prim* p) { return {p->vert, p->vert + 2 * p->nvert}; }

// Points spanning 0..200 by 0..100 normalise with cx 100, cy 50 and s 100.
const char* box = "line (0,0) (200,100);\n";

}  // namespace

// The first word must be exactly BEGMF; the reason names the byte where the word that is there begins.
TEST(CgmLoad, RefusesWhatIsNoPicture) {
  const std::string nobegmf = "is not a CGM clear-text picture (no BEGMF first)";
  struct Case {
    std::string text, reason;
  } cases[] = {
      {"", nobegmf + ": it holds no words"},
      {" \n\t\r ", nobegmf + ": it holds no words"},
      {"begmf 'x'; colrtable 1 1 2 3;", nobegmf + ": byte 0 begins \"begmf\""},
      {"BEGMF;", nobegmf + ": byte 0 begins \"BEGMF;\""},
      {"\n\n  BEGMFX 'x';", nobegmf + ": byte 4 begins \"BEGMFX\""},
      {std::string("\x01\x7f\xc3\xa9x\0y BEGMF", 13), nobegmf + ": byte 0 begins \"????x?y\""},
      {std::string(40, 'A') + " BEGMF", nobegmf + ": byte 0 begins \"" + std::string(16, 'A') + "\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(load(c.text), nullptr) << c.text;
    EXPECT_EQ(cgm_errorstr, c.reason) << c.text;
  }
  ASSERT_NE(load("BEGMF 'a'; colrtable 1 1 2 3;"), nullptr);
  EXPECT_STREQ(cgm_errorstr, "");
}

// The file entry: a file that cannot be opened or read is named by errno's text; any other file gives what its
// bytes give, the same picture for every data file and the same reason for a refused one.
TEST(CgmLoad, FileEntryReadsWholeFilesAndSaysWhyNot) {
  EXPECT_EQ(cgm_load("no/such/file.cgm"), nullptr);
  EXPECT_STREQ(cgm_errorstr, std::strerror(ENOENT));
  EXPECT_EQ(cgm_load(JR_SOURCE_DIR "/data"), nullptr);
  EXPECT_STREQ(cgm_errorstr, std::strerror(EISDIR));
  EXPECT_EQ(cgm_load(JR_SOURCE_DIR "/data/da_zoot.mod"), nullptr);
  EXPECT_EQ(std::string(cgm_errorstr).rfind("is not a CGM clear-text picture (no BEGMF first): byte ", 0), 0u)
      << cgm_errorstr;

  for (const char* name : {"heropic.cgm", "basspal.cgm", "ankels.cgm", "fiske1.cgm", "fiske2.cgm",
                           "discoking.cgm", "discokingblk.cgm", "bottles.cgm", "stara.cgm", "stara2.cgm"}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> bytes = file_bytes(data_file(name));
    ASSERT_FALSE(bytes.empty());
    // A load may read the clut that the one before left, so both start from the same one.
    uint32_t before[100];
    std::copy(clut, clut + 100, before);
    picture_ptr a = picture_file(data_file(name));
    std::copy(before, before + 100, clut);
    picture_ptr b = picture_bytes(bytes);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(a->colors, a->colors + 200), std::vector<uint32_t>(b->colors, b->colors + 200));
    EXPECT_EQ(a->ncolors, b->ncolors);
    EXPECT_EQ(a->background, b->background);
    std::vector<cgm_prim*> pa = prims(a), pb = prims(b);
    ASSERT_EQ(pa.size(), pb.size());
    ASSERT_GT(pa.size(), 0u);
    for (size_t i = 0; i < pa.size(); i++) {
      ASSERT_EQ(pa[i]->flags, pb[i]->flags) << i;
      ASSERT_EQ(pa[i]->width, pb[i]->width) << i;
      ASSERT_EQ(pa[i]->fill_color, pb[i]->fill_color) << i;
      ASSERT_EQ(pa[i]->line_color, pb[i]->line_color) << i;
      ASSERT_EQ(verts(pa[i]), verts(pb[i])) << i;
      if (pa[i]->flags & 2) {
        ASSERT_EQ(pa[i]->ntri, pb[i]->ntri) << i;
        ASSERT_TRUE(std::equal(pa[i]->tri, pa[i]->tri + 6 * pa[i]->ntri, pb[i]->tri)) << i;
      }
    }
  }
}

// A folder of the test's own, with the files it makes there; it removes only those.
class scratch_folder {
 public:
  scratch_folder() {
    std::string pattern = testing::TempDir() + "jr_files_XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (mkdtemp(name.data())) folder_ = name.data();
  }
  ~scratch_folder() {
    for (const std::string& f : made_) unlink(f.c_str());
    if (!folder_.empty()) rmdir(folder_.c_str());
  }
  bool ok() const { return !folder_.empty(); }
  // NAME inside the folder, remembered for removal.
  std::string take(const std::string& name) {
    made_.push_back(folder_ + "/" + name);
    return made_.back();
  }
  // A file of `size` bytes: `head`, then a hole (a sparse file, which takes no room on the disk).
  std::string sized(const std::string& name, const std::string& head, off_t size) {
    std::string path = take(name);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    bool ok = fd >= 0 && write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size()) &&
              ftruncate(fd, size) == 0;
    if (fd >= 0) close(fd);
    EXPECT_TRUE(ok) << path;
    return path;
  }

 private:
  std::string folder_;
  std::vector<std::string> made_;
};

constexpr const char* small_picture = "BEGMF \"t\";\ncolrtable 1\n 255 0 0;\nfillcolr 1;\npolygon (0,0) (10,0) (0,10);\n";

// Only a regular file is read: a named pipe (which would hold the open until a writer came) and a device are
// told apart in one line, and a picture or drawing beyond 16 MB is refused by its size before it is read,
// however little of it is written (a sparse file of 2 GB). Both loaders share the entry.
TEST(CgmLoad, FileEntryTakesRegularFilesOnlyAndRefusesHugeOnesBySize) {
  scratch_folder dir;
  ASSERT_TRUE(dir.ok());
  const std::string pipe = dir.take("pipe.cgm");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string huge = "is 2147483648 bytes, more than the 16777216 a data file may hold";
  const std::string over = "is 16777217 bytes, more than the 16777216 a data file may hold";
  struct Case {
    std::string path, reason;
  } cases[] = {
      {pipe, "is a named pipe, not a regular file"},
      {"/dev/null", "is a device, not a regular file"},
      {dir.sized("huge.cgm", small_picture, off_t{1} << 31), huge},
      {dir.sized("over.cgm", small_picture, data_file_limit + 1), over},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(cgm_load(c.path.c_str()), nullptr);
    EXPECT_EQ(cgm_errorstr, c.reason);
    EXPECT_EQ(drawing_load(c.path.c_str()), nullptr);
    EXPECT_EQ(drawing_errorstr, c.reason);
  }
  // The picture itself, with the same bytes in a file of its own size, loads.
  picture_ptr p = picture_file(dir.sized("small.cgm", small_picture, std::strlen(small_picture)));
  ASSERT_NE(p, nullptr) << cgm_errorstr;
  EXPECT_NE(p->prims, nullptr);
}

// The limit itself: a file of exactly `limit` bytes is read; one more byte is refused, or with cut the first
// `limit` bytes are read and the rest left.
TEST(CgmLoad, FileEntryLimitIsTheLastSizeTaken) {
  scratch_folder dir;
  ASSERT_TRUE(dir.ok());
  const std::string text(101, 'x');
  const std::string at = dir.sized("at", text.substr(0, 100), 100), above = dir.sized("above", text, 101);
  std::vector<uint8_t> out;
  const char* why = "";
  EXPECT_TRUE(read_file_bytes(at.c_str(), out, &why, 100));
  EXPECT_EQ(out.size(), 100u);
  EXPECT_FALSE(read_file_bytes(above.c_str(), out, &why, 100));
  EXPECT_STREQ(why, "is 101 bytes, more than the 100 a data file may hold");
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(read_file_bytes(above.c_str(), out, &why, 100, file_overflow::cut));
  EXPECT_EQ(out, std::vector<uint8_t>(100, 'x'));
}

// An element may have cgm_max_points points; one more refuses the whole picture with a message, whatever
// the element's kind, where it stands in the file and whether the points are repeated.
TEST(CgmLoad, ElementsBeyondThePointLimitAreRefused) {
  struct Case {
    const char* kind;
    int32_t points;
    bool loads;
  } cases[] = {{"polygon", cgm_max_points, true}, {"polygon", cgm_max_points + 1, false},
               {"line", cgm_max_points, true},    {"line", cgm_max_points + 1, false},
               {"rect", cgm_max_points + 1, false}, {"polygon", 3 * cgm_max_points, false}};
  for (const Case& c : cases) {
    // A convex fan, so a polygon at the limit is cut whole.
    std::string text = "BEGMF 'p'; colrtable 1 0 0 0; line (0,0) (1,1); ";
    const size_t element_at = text.size();
    text += c.kind;
    for (int32_t i = 0; i < c.points; i++)
      text += " (" + std::to_string(static_cast<int32_t>(100000 * std::cos(i * 6.2831853 / c.points))) + "," +
              std::to_string(static_cast<int32_t>(100000 * std::sin(i * 6.2831853 / c.points))) + ")";
    picture_ptr p = load(text + "; line (0,0) (1,1);");
    SCOPED_TRACE(std::string(c.kind) + " of " + std::to_string(c.points));
    if (!c.loads) {
      EXPECT_EQ(p, nullptr);
      EXPECT_EQ(cgm_errorstr, "has an element of more than 4096 points at byte " + std::to_string(element_at));
      continue;
    }
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(cgm_errorstr, "");
    std::vector<cgm_prim*> q = prims(p);
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[1]->nvert, c.points);
    if (std::string(c.kind) == "polygon") {
      EXPECT_EQ(q[1]->ntri, c.points - 2);
    }
  }
}

TEST(CgmLoad, FirstColourTableFillsSlotsFromOneWhateverItsStart) {
  picture_ptr p = load("BEGMF 'a'; colrtable 0 255 0 0 0 255 0; ENDMF;");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->colors[0], 0u);
  EXPECT_EQ(p->colors[1], 0xFF0000u);
  EXPECT_EQ(p->colors[2], 0x00FF00u);
  EXPECT_EQ(p->colors[3], 0u);
  EXPECT_EQ(clut[1], 1u);
  EXPECT_EQ(clut[2], 2u);
  EXPECT_EQ(p->ncolors, 2);
  EXPECT_EQ(p->background, 0u);
  EXPECT_EQ(p->prims, nullptr);
}

TEST(CgmLoad, LaterColourTablesMatchTheHighestSlotOrAddOne) {
  struct Case {
    const char* element;
    uint32_t index, slot;
    int32_t ncolors;
  };
  // First table: 1 red, 2 green, 3 blue, 4 white, 5 green again.
  const Case cases[] = {
      {"colrtable 7 255 0 0;", 7, 1, 5},      // red is only in slot 1
      {"colrtable 7 0 255 0;", 7, 5, 5},      // green in 2 and 5: the higher one
      {"colrtable 8 1 2 3;", 8, 6, 6},        // a new colour takes the next free slot
      {"colrtable 9 1 2 3 4 5 6;", 9, 6, 6},  // only the first colour of the element counts
  };
  for (const Case& c : cases) {
    std::string text = std::string("BEGMF 'a'; colrtable 1 255 0 0 0 255 0 0 0 255 255 255 255 0 255 0;\n") +
                       c.element + " fillcolr " + std::to_string(c.index) + "; polygon (0,0) (1,0) (0,1);";
    picture_ptr p = load(text);
    ASSERT_NE(p, nullptr) << c.element;
    EXPECT_EQ(clut[c.index], c.slot) << c.element;
    EXPECT_EQ(p->ncolors, c.ncolors) << c.element;
    ASSERT_NE(p->prims, nullptr);
    EXPECT_EQ(p->prims->fill_color, c.slot) << c.element;
  }
  picture_ptr p = load("BEGMF 'a'; colrtable 1 10 20 30; colrtable 2 1 2 3;");
  EXPECT_EQ(p->colors[2], 0x010203u);
  EXPECT_EQ(p->colors[1], 0x0A141Eu);
}

TEST(CgmLoad, ClutIsKeptAcrossLoadsAndRemapsWhenTheAttributeIsRead) {
  load("BEGMF 'a'; colrtable 1 1 1 1 2 2 2 3 3 3; colrtable 40 9 9 9;");
  EXPECT_EQ(clut[40], 4u);
  // The second picture uses index 40 without defining it: it gets what the first load left there.
  picture_ptr p = load(
      "BEGMF 'b'; colrtable 1 5 5 5 6 6 6;\n"
      "fillcolr 40; linecolr 2; polygon (0,0) (1,0) (0,1);\n"
      "fillcolr 3; colrtable 3 7 7 7; polygon (0,0) (1,0) (0,1);\n"  // index 3 redefined after it was chosen
      "fillcolr 3; polygon (0,0) (1,0) (0,1);\n");
  std::vector<cgm_prim*> q = prims(p);
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(q[0]->fill_color, 4u);
  EXPECT_EQ(q[0]->line_color, 2u);
  EXPECT_EQ(q[1]->fill_color, 3u);  // clut[3] = 3 from the first load, unchanged by the later element
  EXPECT_EQ(q[2]->fill_color, 3u);  // slot 3 = the new colour (7,7,7), the next free slot
  EXPECT_EQ(p->colors[3], 0x070707u);
}

TEST(CgmLoad, WidthsAndFlags) {
  struct Case {
    const char* attributes;
    const char* element;
    uint32_t flags;
    int32_t width;
  };
  const Case cases[] = {
      {"", "polygon", 3, 1},                              // the initial attributes: solid, edges visible, width 1
      {"linewidth 44;", "polygon", 3, 2},                 // 44 / 15
      {"edgewidth 14;", "polygon", 2, 0},                 // width 0: no outline bit
      {"linewidth 29;", "line", 1, 1},
      {"edgewidth 14;", "line", 1, 0},                    // a line is flagged 1 whatever the width
      {"intstyle EMPTY; edgevis OFF;", "polygon", 0, 1},  // stays in the list, draws nothing
      {"intstyle EMPTY;", "polygon", 1, 1},
      {"intstyle EMPTY; intstyle HOLLOW;", "polygon", 1, 1},  // H changes nothing
      {"edgevis OFF; edgevis X;", "polygon", 2, 1},
      {"intstyle EMPTY; edgevis OFF;", "line", 1, 1},
      {"intstyle EMPTY; intstyle SOLID;", "rect", 3, 1},
      {"edgewidth -31;", "polygon", 3, -2},  // truncation toward zero
  };
  for (const Case& c : cases) {
    picture_ptr p = load(std::string("BEGMF 'w'; colrtable 1 0 0 0; ") + c.attributes + " " + c.element +
                          " (0,0) (10,0) (0,10);");
    ASSERT_NE(p->prims, nullptr) << c.attributes << c.element;
    EXPECT_EQ(p->prims->flags, c.flags) << c.attributes << " " << c.element;
    EXPECT_EQ(p->prims->width, c.width) << c.attributes << " " << c.element;
    EXPECT_EQ(p->prims->next, nullptr);
  }
}

TEST(CgmLoad, PointListsRectAndTheClosingPoint) {
  picture_ptr p = load(
      "BEGMF 'r'; colrtable 1 0 0 0;\n"
      "rect (0,0) (10,20);\n"
      "polygon (0,0) (10,0) (0,10) (0,0);\n"
      "line ( 1, 2)(3,4)x(5,6);\n"  // whitespace before numbers; any character before the next "("
      "polygon (0,0) (1,0) (1,1) ;\n"  // the ";" must follow ")": the list runs on into the next element
      "line (7,8);\n");
  std::vector<cgm_prim*> q = prims(p);
  ASSERT_EQ(q.size(), 4u);
  // rect (0,0) (10,20): spans 0..10 x 0..20, cx 5, cy 10, s 10.
  auto m = [](int32_t v, int32_t c) { return (v - c) * 65536 / 10; };
  EXPECT_EQ(verts(q[0]), (std::vector<int32_t>{m(0, 5), m(0, 10), m(0, 5), m(20, 10), m(10, 5), m(20, 10),
                                                m(10, 5), m(0, 10), m(0, 5), m(0, 10)}));
  EXPECT_EQ(q[0]->ntri, 2);
  EXPECT_EQ(q[1]->nvert, 4);
  EXPECT_EQ(q[1]->ntri, 1);
  EXPECT_EQ(q[2]->nvert, 3);
  EXPECT_EQ(q[3]->nvert, 4);
  EXPECT_EQ(q[3]->vert[6], m(7, 5));
  EXPECT_EQ(q[3]->flags, 3u);
}

TEST(CgmLoad, NormalisationAndTheBoxStart) {
  picture_ptr p = load(std::string("BEGMF 'n'; colrtable 1 0 0 0; ") + box + "polygon (0,0) (200,0) (200,100);");
  std::vector<cgm_prim*> q = prims(p);
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(verts(q[0]), (std::vector<int32_t>{-65536, -32768, 65536, 32768}));
  ASSERT_EQ(q[1]->ntri, 1);
  EXPECT_EQ((std::vector<int32_t>(q[1]->tri, q[1]->tri + 6)),
            (std::vector<int32_t>{-65536, -32768, 65536, -32768, 65536, 32768}));

  // Every x above 10000: the box keeps 10000 as its minimum x, so cx = 20000, s = 10000.
  p = load("BEGMF 'n'; colrtable 1 0 0 0; line (25000,0) (30000,100);");
  EXPECT_EQ(verts(p->prims), (std::vector<int32_t>{(25000 - 20000) * 65536 / 10000, (0 - 50) * 65536 / 10000,
                                                    65536, (100 - 50) * 65536 / 10000}));
  // Negative centre offsets divide toward zero: x -1 with cx 0, s 3 gives -21845.
  p = load("BEGMF 'n'; colrtable 1 0 0 0; line (-1,0) (1,0) (0,6);");
  EXPECT_EQ(verts(p->prims), (std::vector<int32_t>{-21845, -65536, 21845, -65536, 0, 65536}));
}

// Every point of boxes of many sizes, odd and even, small and beyond 65536 half-sides, against the rule
// (v - centre) * 65536 / s in 64 bits, truncated toward zero.
TEST(CgmLoad, NormalisationOfEveryPointFollowsTheRule) {
  for (int64_t side : {2, 3, 5, 14, 201, 9999, 10000, 20001, 131071, 131072, 131073, 131075, 400001, 1000000000}) {
    // x from -side/2 - 3 to about side/2 over 40 steps, y across a box of the full side; the box start of
    // +-10000 widens the smaller boxes.
    std::string text = "BEGMF 'n'; colrtable 1 0 0 0; line";
    std::vector<int64_t> xs, ys;
    for (int64_t i = 0; i <= 40; i++) {
      xs.push_back(-side / 2 - 3 + (side + 3) * i / 40);
      ys.push_back(i % 2 ? 7 : 7 - side);
      text += " (" + std::to_string(xs.back()) + "," + std::to_string(ys.back()) + ")";
    }
    picture_ptr p = load(text + ";");
    ASSERT_NE(p, nullptr);
    int64_t lo_x = std::min<int64_t>(10000, xs.front()), hi_x = std::max<int64_t>(-10000, xs.back());
    int64_t lo_y = std::min<int64_t>(10000, 7 - side), hi_y = std::max<int64_t>(-10000, 7);
    int64_t cx = (lo_x + hi_x) / 2, cy = (lo_y + hi_y) / 2, s = std::max(hi_x - lo_x, hi_y - lo_y) / 2;
    for (size_t i = 0; i < xs.size(); i++) {
      ASSERT_EQ(p->prims->vert[2 * i], (xs[i] - cx) * 65536 / s) << side << " point " << i;
      ASSERT_EQ(p->prims->vert[2 * i + 1], (ys[i] - cy) * 65536 / s) << side << " point " << i;
    }
  }
}

TEST(CgmLoad, BackgroundAndUnknownTokens) {
  picture_ptr p = load(
      "BEGMF 'b'; mfdesc 'line polygon'; colrtable 1 0 0 0; backcolr 255 128 1;\n"
      "LINE (0,0) (1,1); Polygon (0,0) (1,1); linetype 1; % a comment %\nline (0,0) (1,1);");
  EXPECT_EQ(p->background, 0xFF8001u);
  ASSERT_EQ(prims(p).size(), 1u);
}

TEST(CgmLoad, InputBeyondTheLimitsStaysInsideTheTables) {
  // An element of 1500 points is kept whole.
  std::string big = "BEGMF 'big'; colrtable 1 0 0 0; line";
  for (int i = 0; i < 1500; i++) big += " (" + std::to_string(i) + "," + std::to_string(i % 7) + ")";
  picture_ptr p = load(big + ";");
  ASSERT_NE(p->prims, nullptr);
  EXPECT_EQ(p->prims->nvert, 1500);
  EXPECT_EQ(p->prims->vert[2 * 1499], (1499 - 749) * 65536 / 749);  // box 0..1499 by 0..6

  // 250 colours in the first table: 199 slots, the rest dropped; clut only below 100.
  std::string many = "BEGMF 'c'; colrtable 1";
  for (int i = 1; i <= 250; i++) many += " " + std::to_string(i) + " 0 0";
  p = load(many + "; colrtable 5 9 9 9; colrtable 6 199 0 0; fillcolr 5; polygon (0,0) (1,0) (0,1);");
  EXPECT_EQ(p->ncolors, 199);
  EXPECT_EQ(p->colors[199], 199u << 16);
  EXPECT_EQ(clut[99], 99u);
  EXPECT_EQ(clut[5], 0u);    // no free slot for (9,9,9)
  EXPECT_EQ(clut[6], 199u);  // a colour already there is still found
  EXPECT_EQ(p->prims->fill_color, 0u);

  // File indices outside 0..99: no mapping written, the attribute unchanged.
  p = load("BEGMF 'i'; colrtable 1 1 1 1 2 2 2; colrtable 100 3 3 3; colrtable -1 4 4 4;"
           " fillcolr 2; fillcolr 100; linecolr -5; polygon (0,0) (1,0) (0,1);");
  EXPECT_EQ(p->ncolors, 4);
  EXPECT_EQ(p->prims->fill_color, 2u);
  EXPECT_EQ(p->prims->line_color, 1u);

  // A token of 300 characters, and a huge number.
  p = load("BEGMF 't'; colrtable 1 0 0 0; " + std::string(300, 'x') + " linewidth 99999999999999; line (0,0) (2,0);");
  ASSERT_NE(p->prims, nullptr);
  EXPECT_EQ(p->prims->width, INT32_MAX / 15);

  // A blue token longer than the buffer still ends the table with its ";"; a token of NUL bytes is a token.
  p = load("BEGMF 't'; colrtable 1 0 0 7" + std::string(200, '0') + "; line (0,0) (2,0);");
  EXPECT_EQ(p->ncolors, 1);
  EXPECT_EQ(prims(p).size(), 1u);
  const char nul[] = "BEGMF 't'; colrtable 1 0 0 \0\0 1 1 1; line (0,0) (2,0);";
  p = load(std::string(nul, sizeof nul - 1));
  EXPECT_EQ(p->ncolors, 2);
  EXPECT_EQ(prims(p).size(), 1u);

  // Coordinates far beyond 32768 from the centre normalise without overflow.
  p = load("BEGMF 'o'; colrtable 1 0 0 0; line (-2000000000,0) (2000000000,0) (0,99999999999);");
  ASSERT_NE(p->prims, nullptr);
  EXPECT_EQ(p->prims->vert[0], -65536);
  EXPECT_EQ(p->prims->vert[2], 65536);
}

TEST(CgmLoad, EndOfFileAnywhereKeepsWhatWasRead) {
  struct Case {
    const char* text;
    int32_t ncolors;
    size_t prims;
    int32_t last_nvert;
  };
  const Case cases[] = {
      {"BEGMF 'e'; mfversion 1;", 0, 0, 0},                      // no colour table at all
      {"BEGMF 'e'; colrtable", 0, 0, 0},                         // inside the table
      {"BEGMF 'e'; colrtable 1 1 2 3 4 5", 1, 0, 0},
      {"BEGMF 'e'; colrtable 1 1 2 3;", 1, 0, 0},
      {"BEGMF 'e'; colrtable 1 1 2 3; line (0,0) (5,5)", 1, 1, 2},  // a point list without its ";"
      {"BEGMF 'e'; colrtable 1 1 2 3; line (0,0) (5,", 1, 1, 1},
      {"BEGMF 'e'; colrtable 1 1 2 3; polygon", 1, 0, 0},
      {"BEGMF 'e'; colrtable 1 1 2 3; fillcolr", 1, 0, 0},
      {"BEGMF 'e'; colrtable 1 1 2 3; colrtable 4 5", 1, 0, 0},
  };
  for (const Case& c : cases) {
    picture_ptr p = load(c.text);
    ASSERT_NE(p, nullptr) << c.text;
    EXPECT_EQ(p->ncolors, c.ncolors) << c.text;
    std::vector<cgm_prim*> q = prims(p);
    ASSERT_EQ(q.size(), c.prims) << c.text;
    if (!q.empty()) {
      EXPECT_EQ(q.back()->nvert, c.last_nvert) << c.text;
    }
  }
}

TEST(CgmLoad, TextThatIsNoNumberIsPassedOver) {
  // A word in place of red is passed over and the triple starts again after it.
  picture_ptr p = load("BEGMF 'x'; colrtable 1 1 2 3 red 4 5 6 7 8 9;");
  EXPECT_EQ(p->ncolors, 3);
  EXPECT_EQ(p->colors[2], (4u << 16) + (5u << 8) + 6u);
  EXPECT_EQ(p->colors[3], (7u << 16) + (8u << 8) + 9u);
  p = load("BEGMF 'x'; colrtable 1 1 2 3 oops; line (0,0) (1,1);");  // a word with ";" ends the table
  EXPECT_EQ(p->ncolors, 1);
  EXPECT_EQ(prims(p).size(), 1u);
  // A colrtable or backcolr with a word is dropped; a point with one is dropped.
  p = load("BEGMF 'x'; colrtable 1 1 2 3; colrtable 4 x 0 0; backcolr 1 y 3; line (0,0) (a,1) (2,b) (4,4);");
  EXPECT_EQ(p->ncolors, 1);
  EXPECT_EQ(p->background, 0u);
  ASSERT_EQ(prims(p).size(), 1u);
  EXPECT_EQ(prims(p)[0]->nvert, 2);
}

TEST(CgmLoad, ScaleZeroLoads) {
  picture_ptr p = load("BEGMF 'z'; colrtable 1 0 0 0; polygon (5,5) (5,5) (5,5); line (5,5) (6,6);");
  std::vector<cgm_prim*> q = prims(p);
  ASSERT_EQ(q.size(), 2u);
  // The box is 5..6 on both axes: centre 5, scale (1 / 2) = 0, taken as 1.
  EXPECT_EQ(verts(q[0]), (std::vector<int32_t>{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(verts(q[1]), (std::vector<int32_t>{0, 0, 65536, 65536}));
  EXPECT_EQ(q[0]->ntri, 0);
}
