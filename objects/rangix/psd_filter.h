// PsdFilter: the seven-tap finite-impulse-response filter that smooths the distance readings.
//
// The last seven samples and their frame numbers sit in a ring; Output weighs the newest sample
// with coef[0] and the oldest with coef[6] and reports the frame number of the middle sample, so
// the filter delays by three samples. Design makes the coefficients by the windowed-sinc method;
// they are not normalised, so the gain at zero frequency is their sum.
#pragma once

#include <cstdint>

class PsdFilter {
 public:
  static constexpr int kTaps = 7;

  // Response types and windows of Design.
  static constexpr int kLowpass = 1;
  static constexpr int kHighpass = 2;
  static constexpr int kBandpass = 3;
  static constexpr int kRectangular = 0;
  static constexpr int kHamming = 1;
  static constexpr int kHann = 2;
  static constexpr int kBartlett = 3;
  static constexpr int kBlackman = 4;

  // Leaves everything unset: Design must run before use.
  PsdFilter() {}
  PsdFilter(int type, double periodMs, double f1, double f2, int window) {
    Design(type, periodMs, f1, f2, window);
  }

  // Clears the ring and designs the coefficients. f1 and f2 in Hz (the bandpass runs from f2 up to
  // f1), periodMs the sample period. Returns 1, or 0 for a type or window it does not know; the
  // unknown part then contributes a factor of 1.
  int Design(int type, double periodMs, double f1, double f2, int window);

  void Push(int32_t frame, double value);
  void Push(double value) { Push(0, value); }

  void Output(int32_t* frame, double* sum) const;
  void Output(double* sum) const;

  double Coefficient(int k) const { return coef[k]; }

 private:
  int32_t pos;
  int32_t frame[kTaps];
  double coef[kTaps];
  double sample[kTaps];
};
