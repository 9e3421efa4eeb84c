// Rotation of the body frame: M(a, b, c) = Rz(c) * Ry(b) * Rx(a) for angles a, b, c about axes
// 0, 1 and 2, each by the right-hand rule.
#pragma once

#include <cmath>

struct Rotation {
  double m[3][3];

  static Rotation Of(double a, double b, double c) {
    const double sa = std::sin(a), ca = std::cos(a);
    const double sb = std::sin(b), cb = std::cos(b);
    const double sc = std::sin(c), cc = std::cos(c);
    return Rotation{{{cc * cb, cc * sb * sa - sc * ca, sc * sa + cc * sb * ca},
                     {sc * cb, cc * ca + sc * sb * sa, sc * sb * ca - cc * sa},
                     {-sb, cb * sa, cb * ca}}};
  }

  // out := M * v; out may not alias v.
  void Apply(const double v[3], double out[3]) const {
    for (int row = 0; row < 3; ++row)
      out[row] = m[row][0] * v[0] + m[row][1] * v[1] + m[row][2] * v[2];
  }
};
