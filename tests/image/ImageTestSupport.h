#pragma once
// Small helpers for the image tests: filling an image with a pattern that differs at every pixel
// and every channel, and reading pixels as plain channel lists.
#include <cstring>
#include <vector>

#include "image/CtbImage.h"

namespace imagetest {

// A value for channel k of pixel (x, y) that differs between neighbours.
inline unsigned PatternValue(int x, int y, int k) { return unsigned(x * 7 + y * 31 + k * 3 + 1); }

template <class P>
std::vector<double> Channels(const P& p) {
  using C = typename PixelTraits<P>::Channel;
  C c[PixelTraits<P>::kChannels];
  std::memcpy(c, &p, sizeof(P));
  return std::vector<double>(c, c + PixelTraits<P>::kChannels);
}

template <class P>
P MakePixel(const std::vector<double>& values) {
  using C = typename PixelTraits<P>::Channel;
  C c[PixelTraits<P>::kChannels];
  for (int k = 0; k < PixelTraits<P>::kChannels; ++k) c[k] = C(values[k]);
  P p;
  std::memcpy(&p, c, sizeof(P));
  return p;
}

template <class P>
void FillPattern(CtbImageT<P>& image) {
  using C = typename PixelTraits<P>::Channel;
  const unsigned range = sizeof(C) == 1 ? 256 : 65536;
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      std::vector<double> v(PixelTraits<P>::kChannels);
      for (int k = 0; k < PixelTraits<P>::kChannels; ++k) v[k] = PatternValue(x, y, k) % range;
      image.Row(y)[x] = MakePixel<P>(v);
    }
  }
}

template <class P>
bool SamePixel(const P& a, const P& b) {
  return std::memcmp(&a, &b, sizeof(P)) == 0;
}

// True when both images have the same size and every pixel is the same.
template <class P>
bool SamePixels(const CtbImageT<P>& a, const CtbImageT<P>& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
  for (int y = 0; y < a.GetHeight(); ++y) {
    if (std::memcmp(a.Row(y), b.Row(y), size_t(a.GetWidth()) * sizeof(P)) != 0) return false;
  }
  return true;
}

}  // namespace imagetest
