// Star field: six copies of the star pictures, turned together, at depths spaced through 0..999.
#include "staraz.h"

#include <cmath>

#include "cgm_soft.h"
#include "divide.h"
#include "fixed.h"

constexpr int32_t copies = 6;
constexpr int32_t depth_range = 1000;
constexpr int32_t depth_spacing = 200;
constexpr int32_t time_offset = 100000;  // keeps the dividend of the depth positive from t = -100000 up
constexpr int32_t fixed_copy = 5;        // the copy that would share copy 0's depth
constexpr int32_t fixed_depth = 1080;    // depth 990 plus the 90 every depth gets
constexpr int32_t eye = 90;
constexpr int32_t focal = 400;
constexpr int32_t placement = 100;
constexpr double unit = 16384.0;

cgm_picture* c1;
cgm_picture* c2;
staraz_state_t staraz_state;

const char* staraz_init() {
  // A second load would put its own reason (or "") in cgm_errorstr: the first refusal ends the loading.
  if (!(c1 = cgm_load("data/stara.cgm"))) return "data/stara.cgm";
  if (!(c2 = cgm_load("data/stara2.cgm"))) return "data/stara2.cgm";
  return nullptr;
}

void staraz_setup(int32_t t, int32_t i) {
  staraz_state_t& s = staraz_state;
  s.angel = static_cast<float>(t * 0.001);
  s.stupid = i;
  int64_t depth = (static_cast<int64_t>(t) + time_offset + depth_spacing * i) % depth_range;
  // Below t = -100000 the remainder turns negative and depth -90 would divide by zero; such times (a scene
  // running backwards for longer than its music lasts) wrap onto the same range as all others.
  if (depth < 0) depth += depth_range;
  s.z = static_cast<int32_t>(depth);
  double angle = s.angel;
  // |cos|, |sin| <= 1 keep every product inside the 32-bit range before truncation.
  s.a = static_cast<int32_t>(std::cos(angle) * unit);
  s.b = static_cast<int32_t>(std::sin(angle) * -unit);
  s.c = static_cast<int32_t>(std::sin(angle) * unit);
  s.d = s.a;
}

void transform(int32_t x, int32_t y, int32_t* out_x, int32_t* out_y) {
  const staraz_state_t& s = staraz_state;
  int32_t X = (mul_wrap(x, s.a) >> scale_shift) + (mul_wrap(y, s.b) >> scale_shift);
  int32_t Y = (mul_wrap(x, s.c) >> scale_shift) + (mul_wrap(y, s.d) >> scale_shift);
  int32_t depth = s.stupid == fixed_copy ? fixed_depth : s.z + eye;
  // |X|, |Y| < 2^18 (two 32-bit products shifted by 14), so X * focal stays far inside 32 bits; every depth
  // staraz sets (90 .. 1089) is in the reciprocal table.
  X = divide_truncating(X * focal, depth);
  Y = divide_truncating(Y * focal, depth);
  *out_x = ((X * placement) >> scale_shift) + 640;
  *out_y = 400 - ((Y * placement) >> scale_shift);
}

void staraz(uint8_t* buffer, int32_t t) {
  for (int32_t i = 0; i < copies; i++) {
    staraz_setup(t, i);
    cgm_render(i % 2 ? c1 : c2, buffer, transform);
  }
}
