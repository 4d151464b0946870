#pragma once
// The weights of Deriche's recursive filters, shared by the colour filters (in single precision)
// and the grey filters (in double precision).
//
// Each filter is a second-order causal pass and a second-order anticausal pass along a line,
//   y1[n] = a0 x[n] + a1 x[n-1] - b1 y1[n-1] - b2 y1[n-2]
//   y2[n] = a2 x[n+1] + a3 x[n+2] - b1 y2[n+1] - b2 y2[n+2]
// with a double pole at k = e^-alpha (b1 = -2k, b2 = k^2), combined by sum for the even kinds and by
// scaled difference for the first derivative. The impulse responses these weights give are
//   kind 0 (smoothing):          c0 (1 + alpha |d|) k^|d|, which sums to 1;
//   kind 1 (first derivative):   scale d k^(|d|-1), normalised so that a unit ramp gives 1;
//   kind 2 (second derivative):  c2 (alpha K |d| - 1) k^|d|, which sums to 0.
// Alpha is the inverse width: small alpha smooths over many pixels, large alpha over few.
#include <cmath>

template <class Real>
struct DericheWeightsT {
  Real a0 = 0, a1 = 0, a2 = 0, a3 = 0;
  Real b1 = 0, b2 = 0;
  Real scale = 0;
};

// The weights of `kind` (0, 1 or 2) for `alpha`, evaluated in Real from the pole k and its square
// k2 as the caller rounded them. Any other kind gets only the feedback weights.
template <class Real>
DericheWeightsT<Real> ComputeDericheWeights(int kind, Real alpha, Real k, Real k2) {
  DericheWeightsT<Real> w;
  w.b1 = -2 * k;
  w.b2 = k2;
  switch (kind) {
    case 0: {
      const Real c0 = (1 - k) * (1 - k) / (1 + 2 * alpha * k - k2);
      w.a0 = c0;
      w.a1 = c0 * k * (alpha - 1);
      w.a2 = c0 * k * (alpha + 1);
      w.a3 = -c0 * k2;
      w.scale = 1;
      break;
    }
    case 1: {
      const Real e = std::exp(alpha);
      const Real em1 = e - 1;
      const Real s = e / em1 + e * e * (e + 1) / (em1 * em1 * em1) + e * (e + 1) / (em1 * em1 * em1) -
                     2 * e * e / (em1 * em1);
      w.a0 = 0;
      w.a1 = 1;
      w.a2 = 1;
      w.a3 = 0;
      w.scale = -k / s;
      break;
    }
    case 2: {
      const Real e = std::exp(alpha);
      const Real c2 = 2 * (e - 1) * (e - 1) * (e - 1) / ((e + 1) * (e + 1) * (e + 1));
      const Real kk = (1 - k2) / (2 * alpha * k);
      w.a0 = -c2;
      w.a1 = k * c2 * (1 + alpha * kk);
      w.a2 = k * c2 * (alpha * kk - 1);
      w.a3 = c2 * k2;
      w.scale = 1;
      break;
    }
    default:
      break;
  }
  return w;
}
