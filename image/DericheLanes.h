#pragma once
// Deriche's two recursive passes run over many lines side by side.
//
// A single line is a chain of dependent steps: each output needs the one before it, so the
// processor waits on every multiplication and addition. Whole-image passes instead interleave
// independent lines (neighbouring columns of a strip, or channels of a few rows) as "lanes", so
// that one step of every lane can run at once and the compiler can vectorise across lanes.
//
// Every step goes through a Steps policy whose functions are also used by the single-line filters,
// so that both compute the same floats in the same order and give identical results.
#include <cstddef>

// The Steps policy of both the colour and the grey filters: the weights in single precision (taken
// from weights of either precision) and one step of each pass.
struct DericheSteps {
  float a0, a1, a2, a3, b1, b2;
  template <class Weights>
  explicit DericheSteps(const Weights& w)
      : a0(float(w.a0)), a1(float(w.a1)), a2(float(w.a2)), a3(float(w.a3)), b1(float(w.b1)),
        b2(float(w.b2)) {}

  float CausalFirst(float x0) const { return a0 * x0; }
  float CausalSecond(float x1, float x0, float y0) const { return a0 * x1 + a1 * x0 - b1 * y0; }
  float CausalStep(float xn, float xPrevious, float y1, float y2) const {
    return a0 * xn + a1 * xPrevious - b1 * y1 - b2 * y2;
  }
  float AnticausalSecondLast(float xLast) const { return a2 * xLast; }
  float AnticausalStep(float xNext, float xNext2, float z1, float z2) const {
    return a2 * xNext + a3 * xNext2 - b1 * z1 - b2 * z2;
  }
};

// The causal pass alone over `count` > 0 samples of kLanes lines, laid out as below. Always inlined,
// so that a caller compiled for wider vector instructions runs it with them too.
template <int kLanes, class Steps>
__attribute__((always_inline)) inline void RunDericheCausalLanes(const Steps& s, const float* x, float* y,
                                                                 int count) {
  for (int j = 0; j < kLanes; ++j) y[j] = s.CausalFirst(x[j]);
  if (count > 1) {
    for (int j = 0; j < kLanes; ++j) y[kLanes + j] = s.CausalSecond(x[kLanes + j], x[j], y[j]);
  }
  for (int n = 2; n < count; ++n) {
    const float* xn = x + size_t(n) * kLanes;
    float* yn = y + size_t(n) * kLanes;
    for (int j = 0; j < kLanes; ++j)
      yn[j] = s.CausalStep(xn[j], xn[j - kLanes], yn[j - kLanes], yn[j - 2 * kLanes]);
  }
}

// Runs the causal pass into y and the anticausal pass into z over `count` samples of kLanes lines.
// Sample n of lane j is x[n * kLanes + j]; y and z are laid out alike. Steps provides, with values
// outside the line counting as 0:
//   CausalFirst(x0), CausalSecond(x1, x0, y0), CausalStep(xn, xPrevious, y1, y2),
//   AnticausalSecondLast(xLast), AnticausalStep(xNext, xNext2, z1, z2).
template <int kLanes, class Steps>
void RunDericheLanes(const Steps& s, const float* x, float* y, float* z, int count) {
  if (count <= 0) return;
  RunDericheCausalLanes<kLanes>(s, x, y, count);
  float* last = z + size_t(count - 1) * kLanes;
  for (int j = 0; j < kLanes; ++j) last[j] = 0.0f;
  if (count > 1) {
    const float* xl = x + size_t(count - 1) * kLanes;
    float* zl = z + size_t(count - 2) * kLanes;
    for (int j = 0; j < kLanes; ++j) zl[j] = s.AnticausalSecondLast(xl[j]);
  }
  for (int n = count - 3; n >= 0; --n) {
    const float* x1 = x + size_t(n + 1) * kLanes;
    float* zn = z + size_t(n) * kLanes;
    for (int j = 0; j < kLanes; ++j)
      zn[j] = s.AnticausalStep(x1[j], x1[kLanes + j], zn[kLanes + j], zn[2 * kLanes + j]);
  }
}
