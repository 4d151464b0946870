#include "ui/CtkResources.h"

#include <functional>
#include <vector>

#include "core/CtbString.h"
#include "platform/GdiBitmap.h"
#include "platform/GdiDC.h"
#include "platform/GdiResources.h"
#include "platform/PlatCursor.h"
#include "platform/PlatIcon.h"
#include "platform/PlatPictures.h"
#include "ui/CtkMenu.h"

namespace {

using plat::IconFromKeyed;
using plat::KeyedCanvas;
using plat::MaskFromKeyed;
using plat::GdiPoint;

constexpr plat::ColorRef kBlack = 0x000000;
constexpr plat::ColorRef kWhite = 0xFFFFFF;
constexpr plat::ColorRef kGrey = plat::MakeColorRef(128, 128, 128);
constexpr plat::ColorRef kLight = plat::MakeColorRef(192, 192, 192);
constexpr plat::ColorRef kHot = plat::MakeColorRef(0, 0, 160);
constexpr plat::ColorRef kPressed = plat::MakeColorRef(0, 0, 96);

// A closed figure outlined with a one-pixel pen and filled, in a context over the canvas.
void Figure(plat::GdiDC& dc, std::initializer_list<GdiPoint> points, plat::ColorRef fill, plat::ColorRef outline,
            int dx = 0, int dy = 0) {
  std::vector<GdiPoint> moved(points);
  for (GdiPoint& p : moved) p = {p.x + dx, p.y + dy};
  dc.SelectPen(plat::GdiPen{plat::GdiPen::kSolid, 1, outline});
  dc.SelectBrush(plat::GdiBrush::Solid(fill));
  dc.Polygon(moved.data(), static_cast<int>(moved.size()));
}

void Line(plat::GdiDC& dc, int x0, int y0, int x1, int y1, plat::ColorRef colour, int width = 1) {
  dc.SelectPen(plat::GdiPen{plat::GdiPen::kSolid, width, colour});
  dc.MoveTo(x0, y0);
  dc.LineTo(x1, y1);
}

std::unique_ptr<plat::CursorPicture> Cursor(const plat::GdiBitmap& picture, int hotX, int hotY) {
  auto cursor = std::make_unique<plat::CursorPicture>();
  cursor->picture = std::move(*IconFromKeyed(picture));
  cursor->hotX = hotX;
  cursor->hotY = hotY;
  return cursor;
}

// The arrow: its tip at (0, 0) is the hot spot.
std::unique_ptr<plat::CursorPicture> ArrowCursor() {
  auto canvas = KeyedCanvas(32, 32);
  plat::GdiDC dc(canvas.get());
  Figure(dc, {{0, 0}, {0, 17}, {4, 13}, {7, 20}, {10, 19}, {7, 12}, {12, 12}}, kWhite, kBlack);
  return Cursor(*canvas, 0, 0);
}

// A cross with a small dotted frame at its lower right: the rubber band.
std::unique_ptr<plat::CursorPicture> BandCursor() {
  auto canvas = KeyedCanvas(32, 32);
  plat::GdiDC dc(canvas.get());
  Line(dc, 8, 0, 8, 17, kBlack);
  Line(dc, 0, 8, 17, 8, kBlack);
  for (int i = 0; i < 12; i += 2) {
    canvas->SetPixel(12 + i, 12, 0);
    canvas->SetPixel(12 + i, 23, 0);
    canvas->SetPixel(12, 12 + i, 0);
    canvas->SetPixel(23, 12 + i, 0);
  }
  return Cursor(*canvas, 8, 8);
}

// Arrows out of the centre: four for moving content, two (up and down) for dragging a value.
std::unique_ptr<plat::CursorPicture> MoveCursor(bool fourWays) {
  auto canvas = KeyedCanvas(32, 32);
  plat::GdiDC dc(canvas.get());
  Line(dc, 15, 3, 15, 28, kBlack, 3);
  Figure(dc, {{15, 0}, {21, 7}, {9, 7}}, kWhite, kBlack);
  Figure(dc, {{15, 31}, {21, 24}, {9, 24}}, kWhite, kBlack);
  if (fourWays) {
    Line(dc, 3, 15, 28, 15, kBlack, 3);
    Figure(dc, {{0, 15}, {7, 9}, {7, 21}}, kWhite, kBlack);
    Figure(dc, {{31, 15}, {24, 9}, {24, 21}}, kWhite, kBlack);
  }
  return Cursor(*canvas, 15, 15);
}

// The pin of a property sheet: lying (the sheet hides itself) or pushed in (it stays).
std::unique_ptr<plat::GdiBitmap> Pin(bool pressed) {
  auto canvas = KeyedCanvas(16, 16);
  plat::GdiDC dc(canvas.get());
  if (!pressed) {
    Line(dc, 1, 8, 6, 8, kBlack);
    Line(dc, 6, 4, 6, 13, kBlack);
    Figure(dc, {{7, 6}, {13, 6}, {13, 11}, {7, 11}}, kWhite, kBlack);
    Line(dc, 13, 5, 13, 12, kBlack);
    Line(dc, 8, 10, 13, 10, kGrey);
  } else {
    Line(dc, 8, 10, 8, 16, kBlack);
    Line(dc, 4, 9, 13, 9, kBlack);
    Figure(dc, {{6, 2}, {10, 2}, {10, 8}, {6, 8}}, kWhite, kBlack);
    Line(dc, 5, 2, 12, 2, kBlack);
    Line(dc, 9, 3, 9, 8, kGrey);
  }
  return canvas;
}

// Eight 8-by-8 cells on the key colour: the spin button's up arrow normal, disabled, hot, then
// (from cell 4) the down arrow the same way.
std::unique_ptr<plat::GdiBitmap> SpinArrows() {
  auto canvas = KeyedCanvas(64, 8);
  plat::GdiDC dc(canvas.get());
  const plat::ColorRef colours[] = {kBlack, kGrey, kHot};
  for (int i = 0; i < 3; ++i) {
    const int up = 8 * i, down = 8 * (i + 4);
    Figure(dc, {{up + 1, 5}, {up + 6, 5}, {up + 3, 2}, {up + 4, 2}}, colours[i], colours[i]);
    Figure(dc, {{down + 1, 2}, {down + 6, 2}, {down + 4, 5}, {down + 3, 5}}, colours[i], colours[i]);
  }
  return canvas;
}

// Cells of the given side: normal, disabled, highlighted; `draw` paints one at an x offset.
std::unique_ptr<plat::GdiBitmap> ThreeCells(int side, int height,
                                            const std::function<void(plat::GdiDC&, int, plat::ColorRef)>& draw) {
  auto canvas = KeyedCanvas(3 * side, height);
  plat::GdiDC dc(canvas.get());
  const plat::ColorRef colours[] = {kBlack, kGrey, kHot};
  for (int i = 0; i < 3; ++i) draw(dc, side * i, colours[i]);
  return canvas;
}

// The collapse button's triangles: pointing up when it lies across a column of buttons, left when
// it stands beside a row of them.
std::unique_ptr<plat::GdiBitmap> Collapse(bool column) {
  return ThreeCells(8, 8, [column](plat::GdiDC& dc, int x, plat::ColorRef c) {
    if (column) Figure(dc, {{x + 1, 5}, {x + 6, 5}, {x + 4, 2}, {x + 3, 2}}, c, c);
    else Figure(dc, {{x + 5, 1}, {x + 5, 6}, {x + 2, 4}, {x + 2, 3}}, c, c);
  });
}

// The expand button: two chevrons pointing right in 16-pixel cells.
std::unique_ptr<plat::GdiBitmap> Expand() {
  return ThreeCells(16, 16, [](plat::GdiDC& dc, int x, plat::ColorRef c) {
    for (int k : {3, 8}) {
      Line(dc, x + k, 4, x + k + 4, 8, c, 2);
      Line(dc, x + k + 4, 8, x + k, 12, c, 2);
    }
  });
}

void RegisterWithMask(int pictureId, int maskId, std::unique_ptr<plat::GdiBitmap> picture) {
  plat::RegisterBitmapResource(maskId, MaskFromKeyed(*picture));
  plat::RegisterBitmapResource(pictureId, std::move(picture));
}

std::function<std::unique_ptr<plat::Icon>(int)> ScaledIcon(std::function<std::unique_ptr<plat::GdiBitmap>()> draw) {
  return [draw](int size) -> std::unique_ptr<plat::Icon> {
    std::unique_ptr<plat::Icon> drawn = IconFromKeyed(*draw());
    if (size <= 0) return nullptr;
    if (drawn->width == size) return drawn;
    auto icon = std::make_unique<plat::Icon>();
    icon->width = icon->height = size;
    icon->pixels = std::make_unique<uint32_t[]>(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        icon->pixels[static_cast<size_t>(y) * size + x] = drawn->Pixel(x * drawn->width / size, y * drawn->height / size);
    return icon;
  };
}

// A strip of eight 24-pixel cells of which the full-screen toggle uses the last: a screen with an
// arrow out of each corner, in the colour of the state (normal, pressed in, under the pointer).
std::unique_ptr<plat::GdiBitmap> FullScreenStrip(plat::ColorRef colour) {
  constexpr int kCell = 24, kCells = 8, x = kCell * (kCells - 1);
  auto canvas = KeyedCanvas(kCell * kCells, kCell);
  plat::GdiDC dc(canvas.get());
  Figure(dc, {{x + 6, 7}, {x + 17, 7}, {x + 17, 16}, {x + 6, 16}}, kWhite, colour);
  Line(dc, x + 8, 9, x + 16, 9, colour);
  for (const GdiPoint corner : {GdiPoint{2, 2}, GdiPoint{21, 2}, GdiPoint{2, 21}, GdiPoint{21, 21}}) {
    const int dx = corner.x < 12 ? 1 : -1, dy = corner.y < 12 ? 1 : -1;
    Line(dc, x + corner.x, corner.y, x + corner.x + 3 * dx, corner.y + 3 * dy, colour);
    Line(dc, x + corner.x, corner.y, x + corner.x + 3 * dx, corner.y, colour);
    Line(dc, x + corner.x, corner.y, x + corner.x, corner.y + 3 * dy, colour);
  }
  return canvas;
}

}  // namespace

void RegisterFrameworkResources() {
  static const bool registered = [] {
    // Cursors: the program's arrow, the rubber band, moving content, dragging a spin button.
    plat::RegisterCursorResource(10005, ArrowCursor);
    plat::RegisterCursorResource(10018, BandCursor);
    plat::RegisterCursorResource(10001, [] { return MoveCursor(true); });
    plat::RegisterCursorResource(817, [] { return MoveCursor(false); });
    // The property sheet's pin.
    plat::RegisterIconResource(10007, ScaledIcon([] { return Pin(false); }));
    plat::RegisterIconResource(10008, ScaledIcon([] { return Pin(true); }));
    // Widget pictures.
    plat::RegisterBitmapResource(818, SpinArrows());
    RegisterWithMask(10035, 10045, Collapse(true));
    RegisterWithMask(10034, 10046, Collapse(false));
    RegisterWithMask(814, 10044, Expand());
    // The full-screen tool bar's toggle: normal, pressed in, under the pointer.
    RegisterWithMask(10043, 10036, FullScreenStrip(kBlack));
    RegisterWithMask(10038, 10041, FullScreenStrip(kPressed));
    RegisterWithMask(10040, 10042, FullScreenStrip(kHot));
    // The edit's context menu.
    CtkMenu::RegisterResource(816, [] {
      auto items = std::make_unique<CtkMenu>();
      items->AppendItem(57635, CtbString("Cu&t"));
      items->AppendItem(57634, CtbString("&Copy"));
      items->AppendItem(57637, CtbString("&Paste"));
      items->AppendItem(57632, CtbString("&Delete"));
      items->AppendSeparator();
      items->AppendItem(57642, CtbString("Select &All"));
      auto menu = std::make_unique<CtkMenu>();
      menu->AppendSubMenu(CtbString("EDITMENU"), std::move(items));
      return menu;
    });
    return true;
  }();
  (void)registered;
}
