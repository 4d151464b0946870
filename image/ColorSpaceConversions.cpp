/*
 * Converts colour images pixel by pixel between colour spaces and copies images through a chroma
 * key. Each image function compares sizes first, because its loops run to the source's bounds in
 * both images, and then walks the rows of both in step. The YCbCr conversions add up entries of
 * lookup tables that are built afresh in each call, while the XYZ and L*a*b* steps compute in
 * doubles. The chroma key runs the forward YCbCr conversion on a smoothed copy of the source and
 * decides from that which original pixels to copy.
 */
#include "image/ColorSpaceConversions.h"

#include <cmath>
#include <cstdint>

namespace {

// BT.601 studio-range weights.
constexpr double kYR = 0.25678906, kYG = 0.50412891, kYB = 0.09790625;
// Each chroma row sums to nearly zero, so a grey input stays within one step of 128 whatever its
// brightness.
constexpr double kCbR = -0.14822266, kCbG = -0.29099219, kCbB = 0.43921484;
constexpr double kCrR = 0.43921484, kCrG = -0.36778906, kCrB = -0.071425781;
// And their inverse.
constexpr double kRGBFromY = 1.1643828125;
constexpr double kRFromCr = 1.59602734375;
constexpr double kGFromCb = -0.39176171875, kGFromCr = -0.81296875;
constexpr double kBFromCb = 2.01723046875;

// XYZ of the system's RGB primaries.
constexpr double kXR = 0.431, kXG = 0.342, kXB = 0.178;
constexpr double kYRx = 0.222, kYGx = 0.707, kYBx = 0.071;
constexpr double kZR = 0.02, kZG = 0.13, kZB = 0.939;
// Reciprocals of the white point (242, 255, 277) that XYZ of RGB white gives before clamping.
constexpr double kInvWhiteX = 0.004132231404958678;
constexpr double kInvWhiteY = 0.00392156862745098;
constexpr double kInvWhiteZ = 0.0036101083032490976;
// The cube root and the straight line meet here: at 0.008856 both give about 0.2069, so L*, a* and
// b* have no visible jump between the two branches.
constexpr double kLabThreshold = 0.008856;
constexpr double kCubeRoot = 0.3333333333333333;
constexpr double kLinearSlope = 7.787;
constexpr double kLinearOffset = 0.13793103448275862;  // 16 / 116
constexpr double kLinearLightness = 903.3;

uint8_t ClampToByte(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }
// Negative values are kept in two's complement, so -5 is stored as 251 and a reader must cast the
// byte back to a signed type.
uint8_t ClampToSignedByte(int v) { return uint8_t(int8_t(v < -128 ? -128 : v > 127 ? 127 : v)); }

bool SameSize(const CtbColorImage& a, const CtbColorImage& b) {
  return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight();
}

// One table of 256 products w * i + offset in single precision.
struct ProductTable {
  float v[256];
  ProductTable(double weight, double offset) {
    for (int i = 0; i < 256; ++i) v[i] = float(weight * i + offset);
  }
  // The 8-bit index cannot leave the 256 entries, so no range check is needed.
  float operator[](uint8_t i) const { return v[i]; }
};

// The forward YCbCr tables, the constants folded into the red entries.
struct YCbCrTables {
  // Only one table of each sum carries the 16 or 128; an offset in a second table would be added
  // twice.
  ProductTable yr{kYR, 16}, yg{kYG, 0}, yb{kYB, 0};
  ProductTable cbr{kCbR, 128}, cbg{kCbG, 0}, cbb{kCbB, 0};
  ProductTable crr{kCrR, 128}, crg{kCrG, 0}, crb{kCrB, 0};

  int Y(const CtbColor& p) const { return int(yr[p.red] + yg[p.green] + yb[p.blue]); }
  CtbColor Convert(const CtbColor& p) const {
    // The result is built in a local and returned by value, so the caller may overwrite the very
    // pixel that p refers to.
    CtbColor out;
    out.red = ClampToByte(Y(p));
    out.green = ClampToByte(int(cbr[p.red] + cbg[p.green] + cbb[p.blue]));
    out.blue = ClampToByte(int(crr[p.red] + crg[p.green] + crb[p.blue]));
    return out;
  }
};

}  // namespace

void ConvertPixelToYCbCr(const CtbColor& source, CtbColor& destination) {
  // All three channels are read before the first write, so source and destination may be the same
  // pixel.
  const double r = source.red, g = source.green, b = source.blue;
  // Within the byte range for every input, so truncation alone is enough.
  destination.red = uint8_t(int(kYR * r + kYG * g + kYB * b + 16));
  destination.green = uint8_t(int(128 + kCbR * r + kCbG * g + kCbB * b));
  destination.blue = uint8_t(int(128 + kCrR * r + kCrG * g + kCrB * b));
}

bool ConvertImageToYCbCr(const CtbColorImage& source, CtbColorImage& destination) {
  if (!SameSize(source, destination)) return false;
  const YCbCrTables t;
  for (int y = 0; y < source.GetHeight(); ++y) {
    const CtbColor* in = source.Row(y);
    CtbColor* out = destination.Row(y);
    for (int x = 0; x < source.GetWidth(); ++x) out[x] = t.Convert(in[x]);
  }
  return true;
}

bool ConvertImageFromYCbCr(const CtbColorImage& source, CtbColorImage& destination) {
  if (!SameSize(source, destination)) return false;
  // Folding in the offset makes entry i equal to weight * (i - 16), or weight * (i - 128) for
  // chroma. The round trip is not exact: Y = 235 with both chroma bytes at 128 gives 254.9998,
  // which truncates to 254.
  const ProductTable fromY(kRGBFromY, -16 * kRGBFromY);
  const ProductTable rFromCr(kRFromCr, -128 * kRFromCr);
  const ProductTable gFromCb(kGFromCb, -128 * kGFromCb), gFromCr(kGFromCr, -128 * kGFromCr);
  const ProductTable bFromCb(kBFromCb, -128 * kBFromCb);
  for (int y = 0; y < source.GetHeight(); ++y) {
    const CtbColor* in = source.Row(y);
    CtbColor* out = destination.Row(y);
    for (int x = 0; x < source.GetWidth(); ++x) {
      const uint8_t Y = in[x].red, cb = in[x].green, cr = in[x].blue;
      const float luma = fromY[Y];
      // The clamp is needed because many byte triples lie outside the RGB cube: Y = 255 with Cr =
      // 255 gives a red of about 278.3 + 202.7 = 481, stored as 255.
      const CtbColor rgb(ClampToByte(int(luma + rFromCr[cr])), ClampToByte(int(luma + gFromCb[cb] + gFromCr[cr])),
                         ClampToByte(int(luma + bFromCb[cb])));
      out[x] = rgb;
    }
  }
  return true;
}

bool ConvertImageToLuma(const CtbColorImage& source, CtbColorImage& destination) {
  if (!SameSize(source, destination)) return false;
  const YCbCrTables t;
  for (int y = 0; y < source.GetHeight(); ++y) {
    const CtbColor* in = source.Row(y);
    CtbColor* out = destination.Row(y);
    for (int x = 0; x < source.GetWidth(); ++x) out[x].red = ClampToByte(t.Y(in[x]));
  }
  return true;
}

bool ConvertImageToXYZ(const CtbColorImage& source, CtbColorImage& destination) {
  if (!SameSize(source, destination)) return false;
  for (int y = 0; y < source.GetHeight(); ++y) {
    const CtbColor* in = source.Row(y);
    CtbColor* out = destination.Row(y);
    for (int x = 0; x < source.GetWidth(); ++x) {
      const double r = in[x].red, g = in[x].green, b = in[x].blue;
      const int X = int(kXR * r + kXG * g + kXB * b);
      const int Y = int(kYRx * r + kYGx * g + kYBx * b);
      // White gives 1.089 * 255 = 277.7, truncated to 277 and then clamped to 255 below.
      const int Z = int(kZR * r + kZG * g + kZB * b);
      out[x] = CtbColor(ClampToByte(X), ClampToByte(Y), ClampToByte(Z));
    }
  }
  return true;
}

bool ConvertXYZToLab(const CtbColorImage& source, CtbColorImage& destination) {
  if (!SameSize(source, destination)) return false;
  for (int y = 0; y < source.GetHeight(); ++y) {
    const CtbColor* in = source.Row(y);
    CtbColor* out = destination.Row(y);
    for (int x = 0; x < source.GetWidth(); ++x) {
      // X and Y reach a ratio of 1 at the white point, but Z stops at 255 / 277, about 0.92,
      // because its byte was clamped when it was stored.
      const double X = in[x].red * kInvWhiteX, Y = in[x].green * kInvWhiteY, Z = in[x].blue * kInvWhiteZ;
      double L, a, b;
      // Y alone picks the branch for all three components. Only Y bytes 0 to 2 take the linear
      // one, since 2 / 255 = 0.0078 and 3 / 255 = 0.0118.
      if (Y > kLabThreshold) {
        const double fx = std::pow(X, kCubeRoot), fy = std::pow(Y, kCubeRoot), fz = std::pow(Z, kCubeRoot);
        L = 116 * fy - 16;
        a = 500 * (fx - fy);
        b = 200 * (fy - fz);
      } else {
        const double fy = kLinearSlope * Y + kLinearOffset;
        L = kLinearLightness * Y;
        a = 500 * ((kLinearSlope * X + kLinearOffset) - fy);
        b = 200 * (fy - (kLinearSlope * Z + kLinearOffset));
      }
      CtbColor lab;
      // L* is stored on its own scale of 0 to 100, not stretched to 255.
      lab.red = ClampToByte(int(L));
      lab.green = ClampToSignedByte(int(a));
      lab.blue = ClampToSignedByte(int(b));
      out[x] = lab;
    }
  }
  return true;
}

bool ChromaKeyCopy(const CtbColorImage& source, int key, int threshold, CtbColorImage& destination) {
  if (!SameSize(source, destination)) return false;
  const int W = source.GetWidth(), H = source.GetHeight();
  // The chroma is judged on a 3 x 3 mean so that single noisy pixels neither punch holes into
  // the key nor survive inside it.
  CtbColorImage mean(W, H, true);
  // Border pixels lack a full 3 x 3 neighbourhood and are skipped. They all share one chroma, so
  // the whole border is either copied or left alone.
  for (int y = 1; y < H - 1; ++y) {
    CtbColor* out = mean.Row(y);
    for (int x = 1; x < W - 1; ++x) {
      int r = 0, g = 0, b = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        const CtbColor* in = source.Row(y + dy);
        for (int dx = -1; dx <= 1; ++dx) {
          r += in[x + dx].red;
          g += in[x + dx].green;
          b += in[x + dx].blue;
        }
      }
      out[x] = CtbColor(uint8_t(r / 9), uint8_t(g / 9), uint8_t(b / 9));
    }
  }
  CtbColorImage chroma(W, H);
  // Both images were made with the same size, so the conversion cannot refuse and its result is
  // not checked.
  ConvertImageToYCbCr(mean, chroma);

  // A key of 0x5A30 means Cr = 0x30 = 48 and Cb = 0x5A = 90; bits above 15 are ignored.
  const int keyCr = key & 0xFF, keyCb = (key >> 8) & 0xFF;
  for (int y = 0; y < H; ++y) {
    const CtbColor* c = chroma.Row(y);
    const CtbColor* in = source.Row(y);
    CtbColor* out = destination.Row(y);
    for (int x = 0; x < W; ++x) {
      const int dCr = keyCr - c[x].blue, dCb = keyCb - c[x].green;
      // The threshold is a squared distance: 400 stands for a radius of 20, and differences of 12
      // and 16 give exactly 400 and are not copied. Skipped pixels keep what the destination held,
      // so the background must be in place before the call. The pixel copied is the original, not
      // the mean.
      if (threshold < dCr * dCr + dCb * dCb) out[x] = in[x];
    }
  }
  return true;
}
