// The calculation side of linear calibration. Values are signed 32-bit and their differences can
// exceed that range, so differences are taken in 64 bits; every product is a double that is only
// turned into an integer once it is known to fit, so no caller input (a huge or non-finite slope,
// values far apart) can give an undefined conversion.
#include <cmath>
#include <cstdint>
#include <limits>

#include "services/calibration/linear_calibration.h"

namespace VELOR {

namespace {

double Diff(int32_t a, int32_t b) { return static_cast<double>(int64_t{a} - int64_t{b}); }

// The signal s0 + trunc(slope * (x - x0)) as a double, which may lie outside 0..1023.
double RawSignal(int32_t x0, uint16_t s0, double slope, int32_t x) {
  return s0 + std::trunc(slope * Diff(x, x0));
}

double Slope(int32_t x0, uint16_t s0, int32_t x1, uint16_t s1) {
  return (static_cast<double>(s1) - s0) / Diff(x1, x0);
}

bool ValidSignal(double s) { return s >= 0 && s <= kMaxSignal; }

// Truncation toward zero, held inside the 32-bit range; `fallback` for a value that is no number.
int32_t TruncToInt32(double v, int32_t fallback) {
  if (std::isnan(v)) return fallback;
  constexpr double kLow = std::numeric_limits<int32_t>::min();
  constexpr double kHigh = std::numeric_limits<int32_t>::max();
  if (v <= kLow) return std::numeric_limits<int32_t>::min();
  if (v >= kHigh) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

LinearPoint ClampEnd(int32_t e, int32_t x0, uint16_t s0, double slope) {
  double se = RawSignal(x0, s0, slope, e);
  if (ValidSignal(se)) return {e, static_cast<uint16_t>(se)};
  // Move the end to where the line leaves 0..1023.
  uint16_t edge = se < 0 ? 0 : kMaxSignal;
  return {TruncToInt32((static_cast<double>(edge) - s0) / slope + x0, e), edge};
}

struct Output {
  int32_t* xs;
  uint16_t* ss;
  int count = 0;
  void Add(int32_t x, uint16_t s) {
    xs[count] = x;
    ss[count] = s;
    ++count;
  }
};

bool Inside(int32_t x, int32_t xmin, int32_t xmax) { return xmin < x && x < xmax; }

// The signal at a limit from the first segment of valid points that has the limit strictly inside.
void SignalFromPolyline(const LinearPoint (&p)[5], int32_t limit, uint16_t* s) {
  for (int k = 0; k < 4; ++k) {
    if (p[k].x < limit && limit < p[k + 1].x && p[k].s <= kMaxSignal && p[k + 1].s <= kMaxSignal) {
      *s = CalculateSignal2(p[k].x, p[k].s, p[k + 1].x, p[k + 1].s, limit);
      return;
    }
  }
}

}  // namespace

uint16_t CalculateSignal1(int32_t x0, uint16_t s0, double slope, int32_t x) {
  double s = RawSignal(x0, s0, slope, x);
  return ValidSignal(s) ? static_cast<uint16_t>(s) : kNoSignal;
}

uint16_t CalculateSignal2(int32_t x0, uint16_t s0, int32_t x1, uint16_t s1, int32_t x) {
  if (x0 == x1) return kNoSignal;
  return CalculateSignal1(x0, s0, Slope(x0, s0, x1, s1), x);
}

OStatus CalculateLinear1(int32_t x0, uint16_t s0, double slope, int32_t xmin, int32_t xmax,
                         int32_t* xs, uint16_t* ss, int* count) {
  if (s0 > kMaxSignal) return oSIGNAL_OUT_OF_RANGE;
  LinearPoint low = ClampEnd(xmin, x0, s0, slope);
  LinearPoint high = ClampEnd(xmax, x0, s0, slope);
  Output out{xs, ss};
  out.Add(low.x, low.s);
  if (Inside(x0, low.x, high.x)) out.Add(x0, s0);
  out.Add(high.x, high.s);
  *count = out.count;
  return oSUCCESS;
}

OStatus CalculateLinear2(int32_t x0, uint16_t s0, int32_t x1, uint16_t s1, int32_t xmin,
                         int32_t xmax, int32_t* xs, uint16_t* ss, int* count) {
  if (s0 > kMaxSignal || s1 > kMaxSignal) return oSIGNAL_OUT_OF_RANGE;
  if (x0 == x1) return oINVALID_ARG;
  double slope = Slope(x0, s0, x1, s1);
  LinearPoint low = ClampEnd(xmin, x0, s0, slope);
  LinearPoint high = ClampEnd(xmax, x0, s0, slope);
  Output out{xs, ss};
  out.Add(low.x, low.s);
  if (Inside(x0, low.x, high.x)) out.Add(x0, s0);
  if (Inside(x1, low.x, high.x)) out.Add(x1, s1);
  out.Add(high.x, high.s);
  *count = out.count;
  return oSUCCESS;
}

OStatus CalculateLinear1_p4(int32_t x0, uint16_t s0, double slope, const LinearPoint (&further)[4],
                            int32_t xmin, int32_t xmax, int32_t* xs, uint16_t* ss, int* count) {
  if (s0 > kMaxSignal) return oSIGNAL_OUT_OF_RANGE;
  LinearPoint p[5] = {{x0, s0}, further[0], further[1], further[2], further[3]};
  for (int i = 0; i < 4; ++i) {
    for (int j = i + 1; j < 5; ++j) {
      if (p[j].x < p[i].x) {
        LinearPoint t = p[i];
        p[i] = p[j];
        p[j] = t;
      }
    }
  }
  uint16_t smin = CalculateSignal1(x0, s0, slope, xmin);
  SignalFromPolyline(p, xmin, &smin);
  uint16_t smax = CalculateSignal1(x0, s0, slope, xmax);
  SignalFromPolyline(p, xmax, &smax);

  Output out{xs, ss};
  out.Add(xmin, smin);
  for (const LinearPoint& q : p)
    if (Inside(q.x, xmin, xmax) && q.s <= kMaxSignal) out.Add(q.x, q.s);
  out.Add(xmax, smax);
  *count = out.count;
  return oSUCCESS;
}

}  // namespace VELOR
