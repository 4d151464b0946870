/*
 * Rebuilds one field of an interlaced image from the other, and swaps red with blue, both in
 * place. The public functions switch on the pixel type and hand the image, cast to its concrete
 * type, to a template that does the work.
 */
#include "image/CtbDeinterlace.h"

#include <cstring>
#include <utility>

namespace {

// Rows as flat runs of unsigned channels; every channel (alpha too) is treated alike.
template <class P>
class FieldRows {
public:
  using Channel = typename PixelTraits<P>::Channel;
  explicit FieldRows(CtbImageT<P>& image)
      : m_image(image), m_count(size_t(image.GetWidth()) * PixelTraits<P>::kChannels) {}

  void Copy(int to, int from) { std::memcpy(At(to), At(from), m_count * sizeof(Channel)); }

  void Average(int to, int a, int b) {
    // The sum is taken in unsigned so that it cannot wrap in the channel type; halves are dropped,
    // so 10 and 13 give 11.
    Channel* out = At(to);
    const Channel *pa = At(a), *pb = At(b);
    for (size_t k = 0; k < m_count; ++k) out[k] = Channel((unsigned(pa[k]) + pb[k]) >> 1);
  }

  // The weights 3, 22, 22 and 3 add up to 50, so flat areas keep their value and no result exceeds
  // the largest input. Rows of 0, 0, 100, 100 give 2500 / 50 = 50.
  void Filter(int to, int a, int b, int c, int d) {
    Channel* out = At(to);
    const Channel *pa = At(a), *pb = At(b), *pc = At(c), *pd = At(d);
    for (size_t k = 0; k < m_count; ++k) {
      out[k] = Channel((3 * (unsigned(pa[k]) + pd[k]) + 22 * (unsigned(pb[k]) + pc[k])) / 50);
    }
  }

private:
  Channel* At(int row) { return reinterpret_cast<Channel*>(m_image.Row(row)); }
  CtbImageT<P>& m_image;
  size_t m_count;
};

template <class P>
void DeinterlaceRows(CtbImageT<P>& image, bool keepEvenRows, bool averageOnly) {
  const int H = image.GetHeight();
  if (H < 6) return;
  FieldRows<P> rows(image);
  // f is the first rebuilt row with a kept row on both sides. When the odd rows are kept, row 0
  // has nothing above it and is copied from row 1.
  int f = 1;
  if (!keepEvenRows) {
    f = 2;
    rows.Copy(0, 1);
  }
  const bool lastIsRebuilt = keepEvenRows ? H % 2 == 0 : H % 2 == 1;
  // From here on L - 1 is the last kept row and L - 2 the last rebuilt row between two kept ones.
  int L = H;
  if (lastIsRebuilt) {
    rows.Copy(H - 1, H - 2);
    L = H - 1;
  }
  // The first and last inner rows are averaged in either mode, because the filter would reach
  // outside the image there.
  rows.Average(f, f - 1, f + 1);
  rows.Average(L - 2, L - 1, L - 3);
  if (averageOnly) {
    for (int i = f + 2; i < L - 2; i += 2) rows.Average(i, i - 1, i + 1);
  } else if (f + 2 < L - 2) {
    // This ends the loop at row L - 4: with 12 rows and the even ones kept, f = 1, L = 11 and n =
    // 3, so rows 3, 5 and 7 are filtered.
    const int n = (L - f - 3) >> 1;
    for (int i = f + 2; i <= f + 2 * n; i += 2) rows.Filter(i, i - 3, i - 1, i + 1, i + 3);
  }
}

template <class P>
void SwapChannels(CtbImageT<P>& image) {
  const int width = image.GetWidth();
  for (int y = 0; y < image.GetHeight(); ++y) {
    P* row = image.Row(y);
    for (int x = 0; x < width; ++x) std::swap(row[x].red, row[x].blue);
  }
}

template <class P, class F>
void WithTyped(CtbImage& image, F&& f) {
  // If the object's class does not match its reported pixel type, the cast yields null and the
  // image stays unchanged.
  if (auto* typed = dynamic_cast<CtbImageT<P>*>(&image)) f(*typed);
}

}  // namespace

void Deinterlace(CtbImage* image, bool keepEvenRows, bool averageOnly) {
  if (!image) return;
  auto run = [&](auto& typed) { DeinterlaceRows(typed, keepEvenRows, averageOnly); };
  switch (image->GetPixelType()) {
    case kPixelGray8: WithTyped<CtbGrayT<unsigned char>>(*image, run); break;
    case kPixelColor: WithTyped<CtbColor>(*image, run); break;
    case kPixelRGBA: WithTyped<CtbRGBA>(*image, run); break;
    case kPixelGray16: WithTyped<CtbGrayT<unsigned short>>(*image, run); break;
    case kPixelColor16: WithTyped<CtbColor16>(*image, run); break;
    case kPixelRGBA16: WithTyped<CtbRGBA16>(*image, run); break;
    case kPixelFloat: break;
  }
}

bool SwapRedBlue(CtbImage* image) {
  if (!image) return false;
  auto run = [](auto& typed) { SwapChannels(typed); };
  switch (image->GetPixelType()) {
    case kPixelColor: WithTyped<CtbColor>(*image, run); return true;
    case kPixelRGBA: WithTyped<CtbRGBA>(*image, run); return true;
    case kPixelColor16: WithTyped<CtbColor16>(*image, run); return true;
    case kPixelRGBA16: WithTyped<CtbRGBA16>(*image, run); return true;
    // Grey has nothing to exchange, which counts as success.
    case kPixelGray8:
    case kPixelGray16: return true;
    case kPixelFloat: return false;
  }
  return false;
}
