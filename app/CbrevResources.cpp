#include "app/CbrevResources.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/GdiBitmap.h"
#include "platform/GdiDC.h"
#include "platform/GdiResources.h"
#include "platform/PlatCursor.h"
#include "platform/PlatIcon.h"
#include "platform/PlatPictures.h"

namespace {

using plat::IconFromKeyed;
using plat::KeyedCanvas;
using plat::MaskFromKeyed;
using plat::ColorRef;
using plat::GdiPoint;

constexpr ColorRef kBlack = 0x000000;
constexpr ColorRef kWhite = 0xFFFFFF;
constexpr ColorRef kGrey = plat::MakeColorRef(128, 128, 128);
constexpr ColorRef kSky = plat::MakeColorRef(96, 160, 224);
constexpr ColorRef kHill = plat::MakeColorRef(64, 128, 72);
constexpr ColorRef kFar = plat::MakeColorRef(120, 150, 170);
constexpr ColorRef kSun = plat::MakeColorRef(250, 210, 80);
constexpr ColorRef kBlue = plat::MakeColorRef(32, 80, 170);

void Figure(plat::GdiDC& dc, std::initializer_list<GdiPoint> points, ColorRef fill, ColorRef outline) {
  const std::vector<GdiPoint> p(points);
  dc.SelectPen(plat::GdiPen{plat::GdiPen::kSolid, 1, outline});
  dc.SelectBrush(plat::GdiBrush::Solid(fill));
  dc.Polygon(p.data(), static_cast<int>(p.size()));
}

void Box(plat::GdiDC& dc, int l, int t, int r, int b, ColorRef fill, ColorRef outline) {
  dc.SelectPen(plat::GdiPen{plat::GdiPen::kSolid, 1, outline});
  dc.SelectBrush(plat::GdiBrush::Solid(fill));
  dc.Rectangle(l, t, r, b);
}

void Line(plat::GdiDC& dc, int x0, int y0, int x1, int y1, ColorRef colour, int width = 1) {
  dc.SelectPen(plat::GdiPen{plat::GdiPen::kSolid, width, colour});
  dc.MoveTo(x0, y0);
  dc.LineTo(x1, y1);
}

void Disc(plat::GdiDC& dc, int cx, int cy, int r, ColorRef fill, ColorRef outline) {
  dc.SelectPen(plat::GdiPen{plat::GdiPen::kSolid, 1, outline});
  dc.SelectBrush(plat::GdiBrush::Solid(fill));
  dc.Ellipse(cx - r, cy - r, cx + r + 1, cy + r + 1);
}

// A small landscape (sky, sun, two ranges of hills) in the rectangle, as the pictures of
// photographs in the program's drawings.
void Landscape(plat::GdiDC& dc, int l, int t, int r, int b, ColorRef outline) {
  Box(dc, l, t, r, b, kSky, outline);
  const int w = r - l, h = b - t;
  Disc(dc, l + w * 3 / 4, t + h / 4, std::max(1, h / 8), kSun, kSun);
  Figure(dc, {{l + 1, b - 1 - h / 3}, {l + w / 3, t + h / 3}, {l + w * 2 / 3, b - 1 - h / 3}, {r - 2, t + h / 2},
              {r - 2, b - 2}, {l + 1, b - 2}},
         kFar, kFar);
  Figure(dc, {{l + 1, b - 2 - h / 5}, {l + w / 2, b - 1 - h / 3}, {r - 2, b - 2 - h / 4}, {r - 2, b - 2}, {l + 1, b - 2}},
         kHill, kHill);
}

// --- The publish page's buttons (16 by 16) -----------------------------------------------------

std::unique_ptr<plat::GdiBitmap> Magnifier(int sign) {
  auto canvas = KeyedCanvas(16, 16);
  plat::GdiDC dc(canvas.get());
  Disc(dc, 6, 6, 5, kWhite, kBlack);
  Line(dc, 10, 10, 14, 14, kBlack, 3);
  if (sign != 0) Line(dc, 4, 6, 9, 6, kBlack);
  if (sign > 0) Line(dc, 6, 4, 6, 9, kBlack);
  if (sign == 0) {  // 1:1, the actual size
    Line(dc, 4, 4, 4, 9, kBlack);
    canvas->SetPixel(6, 5, 0);
    canvas->SetPixel(6, 8, 0);
    Line(dc, 8, 4, 8, 9, kBlack);
  }
  return canvas;
}

std::unique_ptr<plat::GdiBitmap> Flip() {
  auto canvas = KeyedCanvas(16, 16);
  plat::GdiDC dc(canvas.get());
  Figure(dc, {{2, 6}, {8, 1}, {13, 6}}, kBlue, kBlue);
  Figure(dc, {{2, 9}, {13, 9}, {8, 14}}, kWhite, kBlack);
  Line(dc, 0, 7, 16, 7, kGrey);
  return canvas;
}

std::unique_ptr<plat::GdiBitmap> FlatMode() {
  auto canvas = KeyedCanvas(16, 16);
  plat::GdiDC dc(canvas.get());
  Landscape(dc, 0, 4, 16, 12, kBlack);
  return canvas;
}

std::unique_ptr<plat::GdiBitmap> CylinderMode() {
  auto canvas = KeyedCanvas(16, 16);
  plat::GdiDC dc(canvas.get());
  Box(dc, 2, 3, 14, 13, kSky, kSky);
  Figure(dc, {{2, 10}, {6, 7}, {10, 9}, {13, 7}, {13, 12}, {2, 12}}, kHill, kHill);
  dc.SelectBrush(plat::GdiBrush::Null());
  dc.SelectPen(plat::GdiPen{plat::GdiPen::kSolid, 1, kBlack});
  dc.Ellipse(2, 1, 14, 6);
  dc.Ellipse(2, 11, 14, 16);
  Line(dc, 2, 3, 2, 13, kBlack);
  Line(dc, 13, 3, 13, 13, kBlack);
  return canvas;
}

std::unique_ptr<plat::GdiBitmap> Hand(int side) {
  auto canvas = KeyedCanvas(side, side);
  plat::GdiDC dc(canvas.get());
  const int s = side / 16;
  Figure(dc, {{3 * s, 8 * s}, {3 * s, 6 * s}, {5 * s, 6 * s}, {5 * s, 2 * s}, {7 * s, 1 * s}, {8 * s, 2 * s},
              {9 * s, 1 * s}, {11 * s, 2 * s}, {12 * s, 3 * s}, {13 * s, 4 * s}, {13 * s, 11 * s}, {11 * s, 14 * s},
              {6 * s, 14 * s}},
         kWhite, kBlack);
  for (int x : {7, 9, 11}) Line(dc, x * s, 3 * s, x * s, 7 * s, kGrey);
  return canvas;
}

std::unique_ptr<plat::GdiBitmap> Refresh(ColorRef colour) {
  auto canvas = KeyedCanvas(16, 16);
  plat::GdiDC dc(canvas.get());
  dc.SelectBrush(plat::GdiBrush::Null());
  dc.SelectPen(plat::GdiPen{plat::GdiPen::kSolid, 2, colour});
  dc.Arc(2, 2, 14, 14, 14, 2, 14, 10);
  Figure(dc, {{9, 1}, {15, 1}, {15, 7}}, colour, colour);
  return canvas;
}

// --- The welcome page's project types -----------------------------------------------------------

// Photographs overlapping in a row (a panorama), in rows (a mosaic), or pieces of a flat scan;
// the highlighted picture is drawn on a lighter ground.
std::unique_ptr<plat::GdiBitmap> ProjectType(int type, bool highlighted) {
  const int width = 80, height = type == 1 ? 100 : 80;
  auto canvas = KeyedCanvas(width, height);
  plat::GdiDC dc(canvas.get());
  const ColorRef frame = highlighted ? kBlue : kBlack;
  if (highlighted) {
    dc.SelectPen(plat::GdiPen::Null());
    dc.SelectBrush(plat::GdiBrush::Solid(plat::MakeColorRef(255, 240, 200)));
    dc.RoundRect(0, 0, width + 1, height + 1, 16, 16);
  }
  if (type == 0) {
    for (int i = 0; i < 4; ++i) Landscape(dc, 4 + 16 * i, 22 + (i % 2) * 4, 30 + 16 * i, 58 + (i % 2) * 4, frame);
  } else if (type == 1) {
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col)
        Landscape(dc, 6 + 22 * col, 8 + 28 * row, 34 + 22 * col, 40 + 28 * row, frame);
  } else {
    Box(dc, 8, 8, 72, 72, kWhite, frame);
    Box(dc, 14, 14, 44, 44, kFar, frame);
    Box(dc, 36, 30, 66, 66, kHill, frame);
    Box(dc, 18, 46, 40, 66, kSun, frame);
  }
  return canvas;
}

// --- The save page's resolutions (64 by 64) -----------------------------------------------------

std::unique_ptr<plat::GdiBitmap> LowResolution() {  // a globe: for the web and mail
  auto canvas = KeyedCanvas(64, 64);
  plat::GdiDC dc(canvas.get());
  Disc(dc, 32, 32, 28, kSky, kBlue);
  dc.SelectBrush(plat::GdiBrush::Null());
  dc.SelectPen(plat::GdiPen{plat::GdiPen::kSolid, 2, kBlue});
  dc.Ellipse(18, 4, 47, 61);
  Line(dc, 4, 32, 60, 32, kBlue, 2);
  Line(dc, 8, 18, 56, 18, kBlue, 2);
  Line(dc, 8, 46, 56, 46, kBlue, 2);
  Line(dc, 32, 4, 32, 60, kBlue, 2);
  return canvas;
}

std::unique_ptr<plat::GdiBitmap> HighResolution() {  // a printer with a print coming out
  auto canvas = KeyedCanvas(64, 64);
  plat::GdiDC dc(canvas.get());
  Box(dc, 14, 4, 50, 26, kWhite, kBlack);
  Box(dc, 4, 22, 60, 46, plat::MakeColorRef(200, 200, 200), kBlack);
  Landscape(dc, 12, 40, 52, 62, kBlack);
  return canvas;
}

// --- Banners (600 by 110) -----------------------------------------------------------------------

// The pale panel of the pages after the welcome page, in the colour of the heading's and the
// explanation's own background, so that the two read as one band: it holds both (170, 15 to
// 570, 106) with a margin, and ends at the banner's foot.
constexpr ColorRef kHeaderPanel = plat::MakeColorRef(232, 232, 232);
constexpr ColorRef kHeaderPanelEdge = plat::MakeColorRef(150, 150, 150);
constexpr int kPanelLeft = 162, kPanelTop = 8, kPanelRight = 580;

// A panorama across the banner: a sky from deep to pale blue, ranges of hills and a sun whose
// place tells the pages apart (rising on the welcome page, setting on the last). The welcome page
// writes its texts below the banner and shows the whole landscape; the other pages hold their
// heading and explanation in a pale panel on the right, with the landscape and its sun on the left.
std::unique_ptr<plat::GdiBitmap> Banner(int page) {
  constexpr int kW = 600, kH = 110;
  std::unique_ptr<plat::GdiBitmap> canvas = plat::GdiBitmap::Create(kW, kH);
  for (int y = 0; y < kH; ++y) {
    const double t = y / double(kH - 1);
    const uint32_t pixel = plat::PixelOf(plat::MakeColorRef(static_cast<uint8_t>(40 + 170 * t),
                                                            static_cast<uint8_t>(90 + 140 * t), 230));
    for (int x = 0; x < kW; ++x) canvas->SetPixel(x, y, pixel);
  }
  plat::GdiDC dc(canvas.get());
  const int sunX = page == 0 ? 60 : 20 + page * 24;
  Disc(dc, sunX, 30 + std::abs(page - 2) * 6, 14, kSun, kSun);
  const auto range = [&](double base, double amplitude, double phase, ColorRef colour) {
    std::vector<GdiPoint> points;
    for (int x = 0; x <= kW; x += 10) {
      const double y = base - amplitude * (0.6 * std::sin(x / 47.0 + phase) + 0.4 * std::sin(x / 19.0 + 2 * phase));
      points.push_back({x, static_cast<int>(y)});
    }
    points.push_back({kW, kH});
    points.push_back({0, kH});
    dc.SelectPen(plat::GdiPen::Null());
    dc.SelectBrush(plat::GdiBrush::Solid(colour));
    dc.Polygon(points.data(), static_cast<int>(points.size()));
  };
  range(70, 18, page * 0.7, kFar);
  range(92, 12, page * 1.3 + 1, kHill);
  if (page > 0) {
    // Edged on three sides; its foot is the banner's.
    Box(dc, kPanelLeft, kPanelTop, kPanelRight, kH + 1, kHeaderPanel, kHeaderPanelEdge);
  }
  return canvas;
}

// --- Sample photographs -------------------------------------------------------------------------

// A 24-bit BMP file of a panorama: terraces of hills under a sky, different for every index. The
// pictures are panoramas, two and a half times as wide as high: shown across half the progress
// page's width, they fit between the preview and the buttons with their credit line below them.
std::vector<uint8_t> SamplePicture(int index) {
  constexpr int kW = 800, kH = 320;
  // Heights below are given for a picture 400 pixels high.
  constexpr double kScale = kH / 400.0;
  const int rowBytes = (kW * 3 + 3) & ~3;
  const uint32_t pixelBytes = static_cast<uint32_t>(rowBytes * kH);
  std::vector<uint8_t> file(54 + pixelBytes, 0);
  const auto put32 = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) file[at + k] = static_cast<uint8_t>(v >> (8 * k));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, kW);
  put32(22, kH);
  file[26] = 1;
  file[28] = 24;
  put32(34, pixelBytes);
  const double phase = index * 1.7;
  const double sunX = 80 + 80 * index, sunY = (70 + 10 * (index % 3)) * kScale;
  for (int y = 0; y < kH; ++y) {
    uint8_t* row = file.data() + 54 + static_cast<size_t>(kH - 1 - y) * rowBytes;
    for (int x = 0; x < kW; ++x) {
      double r = 70 + 120 * y / double(kH), g = 120 + 100 * y / double(kH), b = 235;
      const double sun = std::hypot(x - sunX, y - sunY) / kScale;
      if (sun < 30) r = 255, g = 225, b = 120;
      else if (sun < 90) {
        const double glow = (90 - sun) / 60.0 * 0.5;
        r += (255 - r) * glow, g += (230 - g) * glow, b += (170 - b) * glow;
      }
      for (int layer = 0; layer < 3; ++layer) {
        const double top = kScale * (170 + 60 * layer - 40 * std::sin(x / (90.0 - 20 * layer) + phase + layer) -
                                     15 * std::sin(x / 23.0 + 2 * phase));
        if (y >= top) {
          const double shade = 1.0 - 0.25 * layer + 0.08 * std::sin(x / 7.0 + y / (11.0 * kScale));
          r = (60 + 25 * layer) * shade, g = (110 + 30 * layer - 10 * (index % 4)) * shade, b = (90 - 20 * layer) * shade;
        }
      }
      row[3 * x] = static_cast<uint8_t>(std::clamp(b, 0.0, 255.0));
      row[3 * x + 1] = static_cast<uint8_t>(std::clamp(g, 0.0, 255.0));
      row[3 * x + 2] = static_cast<uint8_t>(std::clamp(r, 0.0, 255.0));
    }
  }
  return file;
}

// --- Cursors (32 by 32) -------------------------------------------------------------------------

std::unique_ptr<plat::CursorPicture> Cursor(const plat::GdiBitmap& picture, int hotX, int hotY) {
  auto cursor = std::make_unique<plat::CursorPicture>();
  cursor->picture = std::move(*IconFromKeyed(picture));
  cursor->hotX = hotX;
  cursor->hotY = hotY;
  return cursor;
}

// The arrow with a sign at its lower right: a small photograph (it may be dropped here) or a
// barred circle (it may not).
std::unique_ptr<plat::CursorPicture> DragCursor(bool takes) {
  auto canvas = KeyedCanvas(32, 32);
  plat::GdiDC dc(canvas.get());
  Figure(dc, {{0, 0}, {0, 17}, {4, 13}, {7, 20}, {10, 19}, {7, 12}, {12, 12}}, kWhite, kBlack);
  if (takes) {
    Landscape(dc, 14, 18, 30, 30, kBlack);
  } else {
    dc.SelectBrush(plat::GdiBrush::Null());
    dc.SelectPen(plat::GdiPen{plat::GdiPen::kSolid, 3, plat::MakeColorRef(200, 0, 0)});
    dc.Ellipse(16, 16, 31, 31);
    Line(dc, 19, 19, 28, 28, plat::MakeColorRef(200, 0, 0), 3);
  }
  return Cursor(*canvas, 0, 0);
}

std::function<std::unique_ptr<plat::Icon>(int)> ProgramIcon() {
  return [](int size) -> std::unique_ptr<plat::Icon> {
    if (size <= 0) return nullptr;
    auto canvas = KeyedCanvas(size, size);
    plat::GdiDC dc(canvas.get());
    Landscape(dc, 0, size / 5, size, size - size / 5, kBlack);
    return IconFromKeyed(*canvas);
  };
}

void RegisterWithMask(int pictureId, int maskId, std::unique_ptr<plat::GdiBitmap> picture) {
  plat::RegisterBitmapResource(maskId, MaskFromKeyed(*picture));
  plat::RegisterBitmapResource(pictureId, std::move(picture));
}

}  // namespace

void RegisterWizardResources() {
  static const bool registered = [] {
    plat::RegisterIconResource(128, ProgramIcon());
    plat::RegisterBitmapResource(130, Magnifier(-1));
    plat::RegisterBitmapResource(131, Magnifier(1));
    plat::RegisterBitmapResource(132, Flip());
    plat::RegisterBitmapResource(133, FlatMode());
    plat::RegisterBitmapResource(134, CylinderMode());
    plat::RegisterBitmapResource(135, Hand(16));
    plat::RegisterBitmapResource(136, Magnifier(0));
    // Project types: panorama (139, highlighted 142), mosaic (141, 144), flat mosaic (140, 143).
    RegisterWithMask(139, 167, ProjectType(0, false));
    RegisterWithMask(142, 168, ProjectType(0, true));
    RegisterWithMask(141, 172, ProjectType(1, false));
    RegisterWithMask(144, 171, ProjectType(1, true));
    RegisterWithMask(140, 170, ProjectType(2, false));
    RegisterWithMask(143, 169, ProjectType(2, true));
    RegisterWithMask(145, 156, HighResolution());
    RegisterWithMask(146, 155, LowResolution());
    plat::RegisterBitmapResource(147, Refresh(kBlack));
    plat::RegisterBitmapResource(148, Refresh(kGrey));
    for (int page = 0; page < 6; ++page) plat::RegisterBitmapResource(149 + page, Banner(page));
    for (int index = 0; index < 8; ++index)
      plat::RegisterBinaryResource(158 + index, [index] { return SamplePicture(index); });
    plat::RegisterCursorResource(135, [] { return Cursor(*Hand(32), 16, 16); });
    plat::RegisterCursorResource(804, [] { return DragCursor(false); });
    plat::RegisterCursorResource(10021, [] { return DragCursor(true); });
    return true;
  }();
  (void)registered;
}
