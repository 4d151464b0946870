#include "image/CtbImageFilterer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "image/DericheLanes.h"
#include "image/DericheWeights.h"

DericheCoefficients ComputeDericheCoefficients(int kind, float alpha) {
  // The pole and its square are rounded to single precision first; the weights are formed from
  // those rounded values.
  const float k = float(std::exp(-double(alpha)));
  const float k2 = float(std::exp(-double(alpha)) * double(k));
  const DericheWeightsT<double> w = ComputeDericheWeights<double>(kind, alpha, k, k2);
  DericheCoefficients c;
  c.b1 = float(w.b1);
  c.b2 = float(w.b2);
  if (kind >= 0 && kind <= 2) {
    c.a0 = float(w.a0);
    c.a1 = float(w.a1);
    c.a2 = float(w.a2);
    c.a3 = float(w.a3);
    c.scale = float(w.scale);
  }
  return c;
}

namespace {

template <class P>
using ChannelOf = typename PixelTraits<P>::Channel;

// A filtered or sharpened value brought into the channel's range: below 0 (or not a number) gives
// 0, above the maximum gives the maximum, and the rest is truncated.
template <class Ch>
inline Ch ToChannel(float v) {
  constexpr float kMax = sizeof(Ch) == 1 ? 255.0f : 65535.0f;
  if (!(v > 0.0f)) return 0;
  if (v > kMax) return Ch(kMax);
  return Ch(v);
}

// The two passes and their combination over one line of `count` pixels. `at(n)` gives the
// channels of pixel n of the source line, `out(n)` those of the destination line; all source
// values are read before the first is written, so both may be the same pixels.
template <int kChannels, class Ch, class SourceAt, class DestAt>
void FilterLineChannels(SourceAt at, DestAt out, int count, float* y1, float* y2,
                        const DericheCoefficients& c, int mode) {
  if (count <= 0) return;
  const DericheSteps s(c);

  const Ch* x0 = at(0);
  for (int k = 0; k < kChannels; ++k) y1[k] = s.CausalFirst(float(x0[k]));
  if (count > 1) {
    const Ch* x1 = at(1);
    for (int k = 0; k < kChannels; ++k)
      y1[kChannels + k] = s.CausalSecond(float(x1[k]), float(x0[k]), y1[k]);
  }
  for (int n = 2; n < count; ++n) {
    const Ch* xn = at(n);
    const Ch* previous = at(n - 1);
    float* yn = y1 + n * kChannels;
    for (int k = 0; k < kChannels; ++k)
      yn[k] = s.CausalStep(float(xn[k]), float(previous[k]), yn[k - kChannels], yn[k - 2 * kChannels]);
  }

  float* last = y2 + (count - 1) * kChannels;
  for (int k = 0; k < kChannels; ++k) last[k] = 0.0f;
  if (count > 1) {
    const Ch* xl = at(count - 1);
    float* yl = y2 + (count - 2) * kChannels;
    for (int k = 0; k < kChannels; ++k) yl[k] = s.AnticausalSecondLast(float(xl[k]));
  }
  for (int n = count - 3; n >= 0; --n) {
    const Ch* next = at(n + 1);
    const Ch* next2 = at(n + 2);
    float* yn = y2 + n * kChannels;
    for (int k = 0; k < kChannels; ++k)
      yn[k] = s.AnticausalStep(float(next[k]), float(next2[k]), yn[k + kChannels], yn[k + 2 * kChannels]);
  }

  if (mode == 1) {
    const float scale = c.scale;
    for (int n = 0; n < count; ++n) {
      Ch* o = out(n);
      for (int k = 0; k < kChannels; ++k)
        o[k] = ToChannel<Ch>((y1[n * kChannels + k] - y2[n * kChannels + k]) * scale);
    }
  } else {
    for (int n = 0; n < count; ++n) {
      Ch* o = out(n);
      for (int k = 0; k < kChannels; ++k)
        o[k] = ToChannel<Ch>(y1[n * kChannels + k] + y2[n * kChannels + k]);
    }
  }
}

// Whole-image smoothing runs several lines side by side (see DericheLanes.h): a few rows at a time
// for the row pass, a strip of neighbouring pixels for the column pass; each pixel's channels are
// lanes of their own. The results are those of DericheFilterLine on each line.
constexpr int kRowsSideBySide = 8;
constexpr int kColumnsSideBySide = 8;

// Scratch for one image pass: samples, causal and anticausal responses of the lanes.
struct LaneBuffers {
  LaneBuffers(size_t floats) : storage(3 * floats) {
    x = storage.data();
    y = x + floats;
    z = y + floats;
  }
  std::vector<float> storage;
  float* x;
  float* y;
  float* z;
};

// Rows y0 to y0 + kRows - 1 of `src` smoothed (sum mode) into `dst`.
template <int kRows, class P>
void SmoothRowGroup(const CtbImageT<P>& src, CtbImageT<P>& dst, int y0, LaneBuffers& b,
                    const DericheSteps& s) {
  using Ch = ChannelOf<P>;
  constexpr int kChannels = PixelTraits<P>::kChannels;
  constexpr int kLanes = kRows * kChannels;
  const int w = src.GetWidth();
  for (int r = 0; r < kRows; ++r) {
    const Ch* in = reinterpret_cast<const Ch*>(src.Row(y0 + r));
    for (int n = 0; n < w; ++n)
      for (int k = 0; k < kChannels; ++k) b.x[size_t(n) * kLanes + r * kChannels + k] = float(in[n * kChannels + k]);
  }
  RunDericheLanes<kLanes>(s, b.x, b.y, b.z, w);
  for (int r = 0; r < kRows; ++r) {
    Ch* out = reinterpret_cast<Ch*>(dst.Row(y0 + r));
    for (int n = 0; n < w; ++n) {
      for (int k = 0; k < kChannels; ++k) {
        const size_t i = size_t(n) * kLanes + r * kChannels + k;
        out[n * kChannels + k] = ToChannel<Ch>(b.y[i] + b.z[i]);
      }
    }
  }
}

// Columns x0 to x0 + kColumns - 1 of `image` smoothed (sum mode) in place.
template <int kColumns, class P>
void SmoothColumnStrip(CtbImageT<P>& image, int x0, LaneBuffers& b, const DericheSteps& s) {
  using Ch = ChannelOf<P>;
  constexpr int kLanes = kColumns * PixelTraits<P>::kChannels;
  const int h = image.GetHeight();
  for (int n = 0; n < h; ++n) {
    const Ch* in = reinterpret_cast<const Ch*>(image.Row(n) + x0);
    float* xn = b.x + size_t(n) * kLanes;
    for (int j = 0; j < kLanes; ++j) xn[j] = float(in[j]);
  }
  RunDericheLanes<kLanes>(s, b.x, b.y, b.z, h);
  for (int n = 0; n < h; ++n) {
    Ch* out = reinterpret_cast<Ch*>(image.Row(n) + x0);
    const float* yn = b.y + size_t(n) * kLanes;
    const float* zn = b.z + size_t(n) * kLanes;
    for (int j = 0; j < kLanes; ++j) out[j] = ToChannel<Ch>(yn[j] + zn[j]);
  }
}

}  // namespace

template <class P>
void DericheFilterLine(const CtbImageT<P>& src, CtbImageT<P>& dst, int x, int y, int count,
                       float* causal, float* anticausal, const DericheCoefficients& coefficients,
                       int mode, bool vertical) {
  using Ch = ChannelOf<P>;
  constexpr int kChannels = PixelTraits<P>::kChannels;
  if (vertical) {
    auto at = [&](int n) { return reinterpret_cast<const Ch*>(src.Row(y + n) + x); };
    auto out = [&](int n) { return reinterpret_cast<Ch*>(dst.Row(y + n) + x); };
    FilterLineChannels<kChannels, Ch>(at, out, count, causal, anticausal, coefficients, mode);
  } else {
    const Ch* in = reinterpret_cast<const Ch*>(src.Row(y) + x);
    Ch* outRow = reinterpret_cast<Ch*>(dst.Row(y) + x);
    auto at = [in](int n) { return in + n * kChannels; };
    auto out = [outRow](int n) { return outRow + n * kChannels; };
    FilterLineChannels<kChannels, Ch>(at, out, count, causal, anticausal, coefficients, mode);
  }
}

template <class P>
CtbImageT<P>* CtbImageFilterer<P>::Blur(const CtbImageT<P>& image, float alpha) {
  const int w = image.GetWidth();
  const int h = image.GetHeight();
  auto* out = new CtbImageT<P>(w, h, true);
  if (out->IsEmpty()) {
    if (image.IsEmpty()) return out;
    delete out;
    return nullptr;
  }
  constexpr int kChannels = PixelTraits<P>::kChannels;
  LaneBuffers buffers(std::max(size_t(w) * kRowsSideBySide, size_t(h) * kColumnsSideBySide) *
                      kChannels);

  const DericheSteps rowSteps(ComputeDericheCoefficients(0, alpha));
  int y = 0;
  for (; y + kRowsSideBySide <= h; y += kRowsSideBySide)
    SmoothRowGroup<kRowsSideBySide>(image, *out, y, buffers, rowSteps);
  for (; y < h; ++y) SmoothRowGroup<1>(image, *out, y, buffers, rowSteps);

  // The columns filter the rows' truncated integer results in place.
  const DericheSteps columnSteps(ComputeDericheCoefficients(0, alpha));
  int x = 0;
  for (; x + kColumnsSideBySide <= w; x += kColumnsSideBySide)
    SmoothColumnStrip<kColumnsSideBySide>(*out, x, buffers, columnSteps);
  for (; x < w; ++x) SmoothColumnStrip<1>(*out, x, buffers, columnSteps);
  return out;
}

template <class P>
int CtbImageFilterer<P>::GetBandRows(const CtbImage& image, int minRows, int pixelBudget) {
  const int budget = pixelBudget == -1 ? kDefaultPixelBudget : pixelBudget;
  const int width = image.GetWidth();
  int rows = width > 0 ? int(double(budget) / double(width)) : 1;
  if (rows < 1) rows = 1;
  if (rows > image.GetHeight()) rows = image.GetHeight();
  if (rows < minRows) rows = minRows;
  return rows;
}

template <class P>
CtbImageT<P>* CtbImageFilterer<P>::ExtractBand(const CtbImage& image, int firstRow, int rows,
                                               int margin) {
  const auto* src = dynamic_cast<const CtbImageT<P>*>(&image);
  const int w = image.GetWidth();
  const int h = image.GetHeight();
  if (!src || image.IsEmpty() || firstRow > h || firstRow < 0 || rows < 0 || margin < 0)
    return nullptr;
  if (int64_t(firstRow) + rows > h) rows = h - firstRow;
  const int m = margin;
  auto* band = new CtbImageT<P>(w + 2 * m, rows + 2 * m, true);
  if (band->IsEmpty()) {
    delete band;
    return nullptr;
  }
  const size_t rowBytes = size_t(w) * sizeof(P);
  for (int i = 0; i < rows; ++i) std::memcpy(band->Row(m + i) + m, src->Row(firstRow + i), rowBytes);

  // Rows above and below mirror the image about its first and last row, which therefore occur
  // twice; inside the image they are simply the neighbouring rows. An image of fewer rows than the
  // margin clamps the mirrored rows to its first row.
  const bool reachesBottom = firstRow + rows >= h;
  for (int i = 0; i < m; ++i) {
    int top = firstRow == 0 ? m - 1 - i : firstRow - m + i;
    top = std::clamp(top, 0, h - 1);
    std::memcpy(band->Row(i) + m, src->Row(top), rowBytes);
    int bottom = reachesBottom ? h - 1 - i : firstRow + rows + i;
    bottom = std::clamp(bottom, 0, h - 1);
    std::memcpy(band->Row(m + rows + i) + m, src->Row(bottom), rowBytes);
  }

  // Columns mirror about the first and last column, which are not repeated.
  for (int r = 0; r < rows + 2 * m; ++r) {
    P* row = band->Row(r);
    for (int j = 1; j <= m; ++j) {
      row[m - j] = row[m + j];
      row[m + w - 1 + j] = row[m + w - 1 - j];
    }
  }
  return band;
}

template <class P>
void CtbImageFilterer<P>::SharpenBand(const CtbImage& image, CtbImageT<P>& band, int firstRow,
                                      const SharpenParams& params) {
  using Ch = ChannelOf<P>;
  constexpr int kChannels = PixelTraits<P>::kChannels;
  const auto* src = dynamic_cast<const CtbImageT<P>*>(&image);
  const int m = params.margin;
  if (!src || m < 0) return;
  std::unique_ptr<CtbImageT<P>> blurred(Blur(band, params.alpha));
  if (!blurred || blurred->IsEmpty()) return;

  const float keep = 1.0f + params.amount;
  const float remove = -params.amount;
  const int w = std::min(image.GetWidth(), band.GetWidth() - 2 * m);
  const int channels = w * kChannels;
  for (int r = m; r < band.GetHeight() - m; ++r) {
    const int imageRow = firstRow + r - m;
    if (imageRow < 0 || imageRow >= image.GetHeight()) continue;
    const Ch* p = reinterpret_cast<const Ch*>(src->Row(imageRow));
    const Ch* b = reinterpret_cast<const Ch*>(blurred->Row(r) + m);
    Ch* out = reinterpret_cast<Ch*>(band.Row(r) + m);
    for (int i = 0; i < channels; ++i) out[i] = ToChannel<Ch>(keep * float(p[i]) + remove * float(b[i]));
  }
}

template <class P>
bool CtbImageFilterer<P>::FilterInBands(CtbImageT<P>& image, float alpha, float amount,
                                        int pixelBudget) {
  if (image.IsEmpty()) return true;
  const int m = kBandMargin;
  const int w = image.GetWidth();
  const int h = image.GetHeight();
  const int bandRows = GetBandRows(image, m, pixelBudget);
  const SharpenParams params{m, alpha, amount};

  // Copies the interior of a sharpened band over the image rows it was taken from.
  auto writeBack = [&](const CtbImageT<P>& band, int firstRow) {
    const int rows = band.GetHeight() - 2 * m;
    for (int i = 0; i < rows; ++i)
      std::memcpy(image.Row(firstRow + i), band.Row(m + i) + m, size_t(w) * sizeof(P));
  };

  // The last band starts at h - h % bandRows and may be short or empty; an empty band still counts
  // as one step of progress, so callers can predict the reports from GetBandRows.
  std::unique_ptr<CtbImageT<P>> pending;
  int pendingFirstRow = 0;
  for (int k = 0; k <= h / bandRows; ++k) {
    const int firstRow = k * bandRows;
    std::unique_ptr<CtbImageT<P>> band(ExtractBand(image, firstRow, bandRows, m));
    if (!band) {  // only when a band is too large to allocate (an enormous pixel budget)
      if (pending) writeBack(*pending, pendingFirstRow);
      return false;
    }
    SharpenBand(image, *band, firstRow, params);
    // The previous band goes back only now: this band's top margin and the image rows its
    // sharpening read had to be the unsharpened ones.
    if (pending) {
      writeBack(*pending, pendingFirstRow);
      pending.reset();
    }
    this->AddProgress(w);
    if (!this->ContinueProcess()) return false;
    pending = std::move(band);
    pendingFirstRow = firstRow;
  }
  if (pending) writeBack(*pending, pendingFirstRow);
  return true;
}

#define VELQUIN_INSTANTIATE_FILTERER(P)                                                          \
  template void DericheFilterLine<P>(const CtbImageT<P>&, CtbImageT<P>&, int, int, int, float*, \
                                     float*, const DericheCoefficients&, int, bool);            \
  template class CtbImageFilterer<P>;

VELQUIN_INSTANTIATE_FILTERER(CtbColor)
VELQUIN_INSTANTIATE_FILTERER(CtbRGBA)
VELQUIN_INSTANTIATE_FILTERER(CtbColor16)
VELQUIN_INSTANTIATE_FILTERER(CtbRGBA16)
