/*
 * Draws one large sheet of wood-grained paper with random text and an optional photograph, then
 * cuts a grid of overlapping, skewed, shifted and noisy scans out of it. ScanSheet sizes the
 * sheet, lets Sheet lay out its content, renders that once into an image through Colour, and
 * samples every scan from this image, so neighbouring scans show the same content. Layout is
 * measured in units of 1/2000 of a scan's width, which keeps the design in proportion at any
 * resolution. Random draws come in a fixed order from generators seeded by the settings, so adding
 * or moving a draw changes what follows it.
 */
#include "tests/support/ScannedSheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "image/io/CtbJpegLoader.h"
#include "tests/support/PhotoRow.h"
#include "tests/support/SyntheticScene.h"

namespace testsupport {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The font: glyphs of 5 x 7 dots, each dot 4 units square, 4 units apart; words 16 units apart;
// lines 48 units apart; the text kept 80 units from the sheet's edges and 40 from the photograph.
constexpr int kGlyphs = 40;
constexpr int kDotsAcross = 5, kDotsDown = 7;
constexpr double kDot = 4, kGlyphGap = 4, kWordGap = 16, kLinePitch = 48, kEdge = 80, kPhotoMargin = 40;

struct Glyph {
  double x = 0;  // left edge, sheet units
  int index = 0;
};

// The layout is settled in the constructor and only read afterwards. lines_ and lineTops_ run in
// parallel, with tops ascending and each line's glyphs ascending in x; the binary searches in Ink
// depend on both orders.
class Sheet {
 public:
  // unit_ is sheet pixels per unit: with scans 1000 pixels wide it is 0.5, and a dot of 4 units
  // covers 2 pixels.
  Sheet(const ScannedSheetSettings& s, double width, double height)
      : unit_(s.width / 2000.0), width_(width), height_(height), seed_(s.seed) {
    SceneRandom random(s.seed * 0x2545F4914F6CDD1Dull + 7);
    for (auto& glyph : font_)
      for (bool& dot : glyph) dot = random.Uniform() < 0.45;
    // The photo must be loaded before the text is laid out, because UnderPhoto reads its
    // rectangle.
    if (!s.photo.empty()) LoadPhoto(s.photo);
    // The text, line by line, in units; a tenth of the lines end a paragraph early and the next is
    // left blank.
    const double across = width_ / unit_, down = height_ / unit_;
    for (double top = kEdge; top + kDotsDown * kDot < down - kEdge; top += kLinePitch) {
      std::vector<Glyph> line;
      const bool lastOfParagraph = random.Uniform() < 0.1;
      const double end = lastOfParagraph ? kEdge + random.Uniform(0.2, 0.8) * (across - 2 * kEdge) : across - kEdge;
      double x = kEdge;
      for (;;) {
        // Words have 2 to 9 letters. Each letter takes 24 units with its gap, and the last gap is
        // dropped: 3 letters are 3 * 24 - 4 = 68 units wide.
        const int letters = 2 + int(random.Uniform() * 8);
        const double wordWidth = letters * (kDotsAcross * kDot + kGlyphGap) - kGlyphGap;
        if (x + wordWidth > end) break;
        for (int k = 0; k < letters; ++k) {
          const double left = x + k * (kDotsAcross * kDot + kGlyphGap);
          // A glyph left out draws no index from the generator, so a photo also changes the text
          // after it. The word's place is still used up, and the line resumes beyond the photo.
          if (!UnderPhoto(left, top)) line.push_back({left, int(random.Uniform() * kGlyphs)});
        }
        x += wordWidth + kWordGap;
      }
      lines_.push_back(std::move(line));
      if (lastOfParagraph) top += kLinePitch;
      lineTops_.push_back(top);
    }
  }

  // The sheet's colour at (x, y), sheet pixels; each dot of text is averaged over 2 x 2 samples.
  void Colour(double x, double y, double rgb[3]) const {
    const double ux = x / unit_, uy = y / unit_;
    if (photo_ && ux >= photoLeft_ && ux < photoLeft_ + photoWidth_ && uy >= photoTop_ && uy < photoTop_ + photoHeight_) {
      PhotoColour(ux, uy, rgb);
      return;
    }
    // Wood grain: dark streaks along the sheet, waving, over a fine fibre and a coarse blotch.
    const double phase = uy / 14 + 3 * std::sin(ux / 400 + uy / 900) + 2 * FineTexture(ux / 150, uy / 150, seed_ + 1);
    // The cube narrows the dark streaks: halfway up the wave, 0.5 becomes 0.125.
    const double streak = std::pow(0.5 + 0.5 * std::sin(2 * kPi * phase), 3);
    const double shade = (1 - 0.22 * streak) * (1 + 0.05 * FineTexture(ux / 60, uy / 60, seed_ + 2)) +
                         0.06 * FineTexture(ux / 2, uy / 6, seed_ + 3);
    const double paper[3] = {214 * shade, 178 * shade, 128 * shade};
    double ink = 0;
    // The offsets are quarter pixels, turned into units for Ink. The mean is a multiple of 0.25,
    // which softens the edges of the dots.
    for (double sy : {-0.25, 0.25})
      for (double sx : {-0.25, 0.25}) ink += Ink(ux + sx / unit_, uy + sy / unit_);
    ink /= 4;
    for (int c = 0; c < 3; ++c) rgb[c] = paper[c] * (1 - ink) + 28 * ink;
  }

 private:
  // On any failure photo_ stays null and the sheet is made without a picture. At least 2 x 2
  // pixels are required because PhotoColour reads a right and a lower neighbour.
  void LoadPhoto(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return;
    std::unique_ptr<CtbImage> loaded(JPGLoader().Load(file));
    std::fclose(file);
    auto* colour = dynamic_cast<CtbImageT<CtbColor>*>(loaded.get());
    if (!colour || colour->GetWidth() < 2 || colour->GetHeight() < 2) return;
    // colour points to the same object as loaded, so loaded must give it up before photo_ takes
    // it, or it would be deleted twice.
    loaded.release();
    photo_.reset(colour);
    const double across = width_ / unit_, down = height_ / unit_;
    const double aspect = double(colour->GetWidth()) / colour->GetHeight();
    // The photo fits within 35% of the sheet both ways and keeps its aspect. On 2000 x 1000 units
    // an aspect of 1.5 first gives 700 x 467, too high, and then 525 x 350.
    photoWidth_ = 0.35 * across;
    photoHeight_ = photoWidth_ / aspect;
    if (photoHeight_ > 0.35 * down) {
      photoHeight_ = 0.35 * down;
      photoWidth_ = photoHeight_ * aspect;
    }
    photoLeft_ = (across - photoWidth_) / 2;
    photoTop_ = (down - photoHeight_) / 2;
  }

  bool UnderPhoto(double left, double top) const {
    if (!photo_) return false;
    const double right = left + kDotsAcross * kDot, bottom = top + kDotsDown * kDot;
    return right > photoLeft_ - kPhotoMargin && left < photoLeft_ + photoWidth_ + kPhotoMargin &&
           bottom > photoTop_ - kPhotoMargin && top < photoTop_ + photoHeight_ + kPhotoMargin;
  }

  void PhotoColour(double ux, double uy, double rgb[3]) const {
    const CtbImageT<CtbColor>& p = *photo_;
    const double px = std::clamp((ux - photoLeft_) * p.GetWidth() / photoWidth_ - 0.5, 0.0, p.GetWidth() - 1.0);
    const double py = std::clamp((uy - photoTop_) * p.GetHeight() / photoHeight_ - 0.5, 0.0, p.GetHeight() - 1.0);
    // At the far edge px is width - 1; x0 is then held at width - 2 with a weight of 1 on the last
    // pixel, so nothing past the row is read.
    const int x0 = std::min(int(px), p.GetWidth() - 2), y0 = std::min(int(py), p.GetHeight() - 2);
    const double ax = px - x0, ay = py - y0;
    const CtbColor* r0 = p.Row(y0);
    const CtbColor* r1 = p.Row(y0 + 1);
    auto mix = [&](auto channel) {
      return (1 - ay) * ((1 - ax) * channel(r0[x0]) + ax * channel(r0[x0 + 1])) +
             ay * ((1 - ax) * channel(r1[x0]) + ax * channel(r1[x0 + 1]));
    };
    rgb[0] = mix([](const CtbColor& c) { return double(c.red); });
    rgb[1] = mix([](const CtbColor& c) { return double(c.green); });
    rgb[2] = mix([](const CtbColor& c) { return double(c.blue); });
  }

  // 1 on a dot of text, else 0 (units).
  double Ink(double ux, double uy) const {
    // upper_bound gives the first line starting below uy, so the one before it is the candidate.
    // For a line top of 80, uy = 90 gives dy = 10 and dot row 2; dy of 28 or more lies between
    // lines.
    auto line = std::upper_bound(lineTops_.begin(), lineTops_.end(), uy);
    if (line == lineTops_.begin()) return 0;
    --line;
    const double dy = uy - *line;
    if (dy >= kDotsDown * kDot) return 0;
    const std::vector<Glyph>& glyphs = lines_[size_t(line - lineTops_.begin())];
    auto glyph = std::upper_bound(glyphs.begin(), glyphs.end(), ux, [](double x, const Glyph& g) { return x < g.x; });
    if (glyph == glyphs.begin()) return 0;
    --glyph;
    const double dx = ux - glyph->x;
    if (dx >= kDotsAcross * kDot) return 0;
    return font_[size_t(glyph->index)][size_t(int(dy / kDot) * kDotsAcross + int(dx / kDot))] ? 1 : 0;
  }

  double unit_, width_, height_;
  uint64_t seed_;
  bool font_[kGlyphs][kDotsAcross * kDotsDown] = {};
  std::vector<double> lineTops_;
  std::vector<std::vector<Glyph>> lines_;
  std::unique_ptr<CtbImageT<CtbColor>> photo_;
  double photoLeft_ = 0, photoTop_ = 0, photoWidth_ = 0, photoHeight_ = 0;
};

}  // namespace

ScannedSheet ScanSheet(const ScannedSheetSettings& s) {
  ScannedSheet result;
  // Settings too small to scan give an empty result.
  if (s.columns < 1 || s.rows < 1 || s.width < 16 || s.height < 16) return result;
  const double stepX = s.width * (1 - s.overlap), stepY = s.height * (1 - s.overlap);
  // The sheet reaches past the grid by the largest shift and the corners' swing.
  const double swing = std::sin(s.skewHigh * kPi / 180) * std::max(s.width, s.height) / 2;
  const double marginX = s.shift * s.width + swing, marginY = s.shift * s.height + swing;
  // With 3 columns of width 1000, a step of 800 and a margin of 50, the sheet is 1000 + 1600 + 100
  // = 2700 pixels wide.
  const int sheetW = int(std::ceil(s.width + (s.columns - 1) * stepX + 2 * marginX));
  const int sheetH = int(std::ceil(s.height + (s.rows - 1) * stepY + 2 * marginY));
  const Sheet sheet(s, sheetW, sheetH);
  CtbImageT<CtbColor> paper(sheetW, sheetH);
  for (int y = 0; y < sheetH; ++y) {
    CtbColor* row = paper.Row(y);
    for (int x = 0; x < sheetW; ++x) {
      double rgb[3];
      sheet.Colour(x + 0.5, y + 0.5, rgb);
      auto level = [](double v) { return uint8_t(std::clamp<long>(std::lround(v), 0, 255)); };
      row[x] = CtbColor(level(rgb[0]), level(rgb[1]), level(rgb[2]));
    }
  }

  SceneRandom random(s.seed);
  for (int r = 0; r < s.rows; ++r)
    for (int c = 0; c < s.columns; ++c) {
      // Sign and size are drawn apart, so that skewLow bounds the tilt in both directions.
      const double sign = random.Uniform() < 0.5 ? -1 : 1;
      const double skew = sign * random.Uniform(s.skewLow, s.skewHigh);
      const double mx = marginX + c * stepX + s.width / 2.0 + random.Uniform(-1, 1) * s.shift * s.width;
      const double my = marginY + r * stepY + s.height / 2.0 + random.Uniform(-1, 1) * s.shift * s.height;
      // The true pose is stored at the same index as its scan, row by row.
      result.skews.push_back(skew);
      result.middleX.push_back(mx);
      result.middleY.push_back(my);
      const double cs = std::cos(skew * kPi / 180), sn = std::sin(skew * kPi / 180);
      auto scan = std::make_unique<CtbImageT<CtbColor>>(s.width, s.height);
      for (int v = 0; v < s.height; ++v) {
        CtbColor* row = scan->Row(v);
        for (int u = 0; u < s.width; ++u) {
          // The sheet point under the scan's pixel centre, then the sheet's pixel grid (centres at
          // half pixels), sampled bilinearly; the lid's white beyond the sheet.
          const double ox = u + 0.5 - s.width / 2.0, oy = v + 0.5 - s.height / 2.0;
          // Rotates the offset from the scan's middle into the sheet. Without skew, for width 1000
          // and mx = 550, u = 0 gives 550 - 499.5 - 0.5 = 50, exactly a sheet pixel.
          const double px = mx + cs * ox - sn * oy - 0.5, py = my + sn * ox + cs * oy - 0.5;
          double rgb[3] = {245, 245, 245};
          const int x0 = int(std::floor(px)), y0 = int(std::floor(py));
          if (x0 >= 0 && y0 >= 0 && x0 + 1 < sheetW && y0 + 1 < sheetH) {
            const double ax = px - x0, ay = py - y0;
            const CtbColor* a = paper.Row(y0);
            const CtbColor* b = paper.Row(y0 + 1);
            auto mix = [&](auto channel) {
              return (1 - ay) * ((1 - ax) * channel(a[x0]) + ax * channel(a[x0 + 1])) +
                     ay * ((1 - ax) * channel(b[x0]) + ax * channel(b[x0 + 1]));
            };
            rgb[0] = mix([](const CtbColor& p) { return double(p.red); });
            rgb[1] = mix([](const CtbColor& p) { return double(p.green); });
            rgb[2] = mix([](const CtbColor& p) { return double(p.blue); });
          }
          // Scanner noise: one Gaussian draw for the three channels' sensor.
          const double g = std::sqrt(-2 * std::log(1 - random.Uniform())) * std::cos(2 * kPi * random.Uniform());
          auto level = [&](double value) { return uint8_t(std::clamp<long>(std::lround(value + s.noise * g), 0, 255)); };
          row[u] = CtbColor(level(rgb[0]), level(rgb[1]), level(rgb[2]));
        }
      }
      result.scans.push_back(std::move(scan));
    }
  return result;
}

}  // namespace testsupport
