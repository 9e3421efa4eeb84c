/*
 * Computes filter coefficients and convolves them with a ring of recent samples. Design fills coef
 * with window weight times ideal response and clears the ring. Push then overwrites the oldest
 * slot, and Output walks back from pos, which marks the newest sample.
 */
#include "objects/rangix/psd_filter.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// Window weight at tap offset n (-3..3); known is cleared for an unknown window.
double WindowWeight(int window, int n, bool* known) {
  switch (window) {
    case PsdFilter::kRectangular: return 1.0;
    // The cosine is 1 at the centre and -1 at n = 3 or -3, so the weights fall from 1.0 to 0.08.
    case PsdFilter::kHamming: return 0.54 + 0.46 * std::cos(kPi * n / 3);
    case PsdFilter::kHann: return 0.5 * (1 + std::cos(kPi * n / 3));
    case PsdFilter::kBartlett: return 1.0 - std::abs(n) / 3.0;
    case PsdFilter::kBlackman:
      return 0.42 + 0.5 * std::cos(kPi * n / 3) + 0.08 * std::cos(2 * kPi * n / 3);
    default: *known = false; return 1.0;
  }
}

// Ideal response of the filter type at tap offset n; known is cleared for an unknown type.
double IdealResponse(int type, double periodMs, double f1, double f2, int n, bool* known) {
  switch (type) {
    case PsdFilter::kLowpass: {
      // Cut-off in radians per sample: 2 Hz at 128 ms gives about 1.608, and so a centre tap of
      // 0.512. The centre is handled apart because the general formula would divide by zero there.
      const double wc = 2 * kPi * f1 * periodMs / 1000;
      return n == 0 ? wc / kPi : std::sin(n * wc) / (kPi * n);
    }
    case PsdFilter::kHighpass: {
      const double wc = 2 * kPi * f1 * periodMs / 1000;
      const double sign = (n % 2 == 0) ? 1.0 : -1.0;
      return n == 0 ? (kPi - wc) / kPi : sign * std::sin(n * (kPi - wc)) / (kPi * n);
    }
    case PsdFilter::kBandpass: {
      const double w0 = kPi * periodMs * (f1 + f2) / 1000;
      const double wb = kPi * periodMs * (f1 - f2) / 1000;
      return n == 0 ? 2 * wb / kPi : 2 * std::cos(n * w0) * std::sin(n * wb) / (kPi * n);
    }
    default: *known = false; return 1.0;
  }
}

// C++ remainders keep the sign of k, so the extra kTaps is needed below zero: k = -1 goes through
// -1 + 7 to slot 6.
int Slot(int k) { return ((k % PsdFilter::kTaps) + PsdFilter::kTaps) % PsdFilter::kTaps; }

}  // namespace

int PsdFilter::Design(int type, double periodMs, double f1, double f2, int window) {
  pos = 0;
  bool known = true;
  for (int k = 0; k < kTaps; ++k) {
    const int n = k - 3;
    frame[k] = 0;
    sample[k] = 0;
    coef[k] = WindowWeight(window, n, &known);
    coef[k] *= IdealResponse(type, periodMs, f1, f2, n, &known);
  }
  return known ? 1 : 0;
}

void PsdFilter::Push(int32_t frameNumber, double value) {
  pos = pos + 1 < kTaps ? pos + 1 : 0;
  frame[pos] = frameNumber;
  sample[pos] = value;
}

void PsdFilter::Output(int32_t* frameNumber, double* sum) const {
  Output(sum);
  *frameNumber = frame[Slot(pos - 3)];
}

void PsdFilter::Output(double* sum) const {
  double s = 0;
  for (int k = 0; k < kTaps; ++k) s += coef[k] * sample[Slot(pos - k)];
  *sum = s;
}
