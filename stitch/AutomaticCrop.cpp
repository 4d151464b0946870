#include "stitch/AutomaticCrop.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Whether rectangles of a mask hold covered pixels only, as IsRectValid answers, without walking
// every pixel of a long strip: each column is summed up in runs of kRun rows and each row in runs of
// kRun columns (whether every pixel of the run is covered). A rectangle taller than wide is read from
// the column runs it holds whole, the rows above and below them from the mask; a wider one from the
// row runs, the columns beside them from the mask. The growth tests strips as long as the rectangle
// at every pass, which on a print's mask (tens of thousands of columns) took seconds.
class CoverIndex {
 public:
  static constexpr int kRun = 64;

  explicit CoverIndex(const CtbCropMask& mask)
      : mask_(mask), width_(mask.GetWidth()), height_(mask.GetHeight()), rowRuns_((width_ + kRun - 1) / kRun) {
    columns_.assign(size_t(width_) * size_t((height_ + kRun - 1) / kRun), 1);
    rows_.assign(size_t(height_) * size_t(rowRuns_), 1);
    for (int y = 0; y < height_; ++y) {
      const CtbGrayT<unsigned char>* row = mask.Row(y);
      unsigned char* down = &columns_[size_t(y / kRun) * size_t(width_)];
      unsigned char* across = &rows_[size_t(y) * size_t(rowRuns_)];
      for (int x = 0; x < width_; ++x) {
        if (row[x] == 0) down[x] = across[x / kRun] = 0;
      }
    }
  }

  bool Valid(const CtbRect& rect) const {
    if (rect.Width() <= 0 || rect.Height() <= 0) return true;
    if (rect.left < 0 || rect.top < 0 || rect.right > width_ || rect.bottom > height_) return false;
    if (rect.Height() >= rect.Width()) {
      const int first = (rect.top + kRun - 1) / kRun, end = rect.bottom / kRun;
      if (first >= end) return IsRectValid(mask_, rect);
      if (!IsRectValid(mask_, CtbRect(rect.left, rect.top, rect.right, first * kRun))) return false;
      for (int r = first; r < end; ++r) {
        const unsigned char* run = &columns_[size_t(r) * size_t(width_)];
        for (int x = rect.left; x < rect.right; ++x) {
          if (run[x] == 0) return false;
        }
      }
      return IsRectValid(mask_, CtbRect(rect.left, end * kRun, rect.right, rect.bottom));
    }
    const int first = (rect.left + kRun - 1) / kRun, end = rect.right / kRun;
    if (first >= end) return IsRectValid(mask_, rect);
    if (!IsRectValid(mask_, CtbRect(rect.left, rect.top, first * kRun, rect.bottom))) return false;
    for (int y = rect.top; y < rect.bottom; ++y) {
      const unsigned char* runs = &rows_[size_t(y) * size_t(rowRuns_)];
      for (int r = first; r < end; ++r) {
        if (runs[r] == 0) return false;
      }
    }
    return IsRectValid(mask_, CtbRect(end * kRun, rect.top, rect.right, rect.bottom));
  }

 private:
  const CtbCropMask& mask_;
  int width_, height_;
  int rowRuns_;
  // Column x's run r at [r * width_ + x]; row y's run r at [y * rowRuns_ + r].
  std::vector<unsigned char> columns_, rows_;
};

// Which sides of the growing rectangle may no longer move.
struct Blocks {
  bool left = false, top = false, right = false, bottom = false;
  bool All() const { return left && top && right && bottom; }
};

// Height x width, with a rectangle whose edges have crossed counting as no area (both crossed would
// otherwise give a positive product for a rectangle without pixels).
int64_t Area(const CtbRect& r) {
  const int64_t w = r.Width(), h = r.Height();
  if (w > 0 && h > 0) return w * h;
  return std::min<int64_t>(0, w * h);
}

void BlockBorders(const CtbRect& c, int W, int H, Blocks& b) {
  if (c.left == 0) b.left = true;
  if (c.top == 0) b.top = true;
  if (c.right == W) b.right = true;
  if (c.bottom == H) b.bottom = true;
}

enum Side { kLeft, kTop, kRight, kBottom };

// Moves one side out pixel by pixel while the strip just outside it is valid.
void ExtendSide(const CtbCropMask& mask, const CoverIndex& index, CtbRect& r, Side side) {
  const int W = mask.GetWidth(), H = mask.GetHeight();
  for (;;) {
    switch (side) {
      case kLeft:
        if (r.left <= 0 || !index.Valid(CtbRect(r.left - 1, r.top, r.left, r.bottom))) return;
        --r.left;
        break;
      case kTop:
        if (r.top <= 0 || !index.Valid(CtbRect(r.left, r.top - 1, r.right, r.top))) return;
        --r.top;
        break;
      case kRight:
        if (r.right >= W || !index.Valid(CtbRect(r.right, r.top, r.right + 1, r.bottom))) return;
        ++r.right;
        break;
      case kBottom:
        if (r.bottom >= H || !index.Valid(CtbRect(r.left, r.bottom, r.right, r.bottom + 1))) return;
        ++r.bottom;
        break;
    }
  }
}

CtbRect Refined(const CtbCropMask& mask, const CoverIndex& index, CtbRect r, const Side (&order)[4]) {
  for (Side side : order) ExtendSide(mask, index, r, side);
  return r;
}

constexpr Side kOrderP[4] = {kLeft, kTop, kRight, kBottom};
constexpr Side kOrderQ[4] = {kLeft, kRight, kTop, kBottom};
constexpr Side kOrderR[4] = {kTop, kBottom, kLeft, kRight};

// The first run of valid pixels along a column (vertical) or a row; false when there is none.
bool FirstValidRun(const CtbCropMask& mask, bool vertical, int at, int& first, int& last) {
  const int n = vertical ? mask.GetHeight() : mask.GetWidth();
  const auto valid = [&](int i) { return (vertical ? mask.Row(i)[at] : mask.Row(at)[i]) != 0; };
  int i = 0;
  while (i < n && !valid(i)) ++i;
  if (i == n) return false;
  first = i;
  while (i < n && valid(i)) ++i;
  last = i - 1;
  return true;
}

}  // namespace

bool IsRectValid(const CtbCropMask& mask, const CtbRect& rect) {
  if (rect.Width() <= 0 || rect.Height() <= 0) return true;
  if (rect.left < 0 || rect.top < 0 || rect.right > mask.GetWidth() || rect.bottom > mask.GetHeight()) return false;
  for (int y = rect.top; y < rect.bottom; ++y) {
    const CtbGrayT<unsigned char>* row = mask.Row(y);
    for (int x = rect.left; x < rect.right; ++x) {
      if (row[x] == 0) return false;
    }
  }
  return true;
}

namespace {

CtbRect Grow(const CtbCropMask& mask, const CoverIndex& index, int mode, const CtbPoint& start) {
  const int W = mask.GetWidth(), H = mask.GetHeight();
  if (mode < 0 || mode > 2 || W <= 0 || H <= 0) return CtbRect();

  // Steps; never zero, so that every pass of the growth moves or blocks a side.
  int dx = 10, dy = 10;
  if (mode == 1) dx = int(10.0 * W / H);
  if (mode == 2) dy = int(10.0 * H / W);
  dx = std::max(dx, 1);
  dy = std::max(dy, 1);

  int cx = start.x, cy = start.y;
  if (start.x == -1 && start.y == -1) {
    cx = int(W * 0.5);
    cy = int(H * 0.5);
    int first = 0, last = 0;
    if (mode == 1 && FirstValidRun(mask, true, cx, first, last)) cy = (first + last) / 2;
    if (mode == 2 && FirstValidRun(mask, false, cy, first, last)) cx = (first + last) / 2;
  }

  const CtbRect seed(std::max(0, cx - dx / 2), std::max(0, cy - dy / 2), std::min(cx + dx / 2, W),
                     std::min(cy + dy / 2, H));
  if (!index.Valid(seed)) return CtbRect();

  CtbRect bandA, bandB;
  int64_t areaA = 0, areaB = 0;
  if (mode == 1) {
    bandA = CtbRect(0, std::max(0, cy - dy), W, std::min(cy + dy, H));
    if (index.Valid(bandA)) areaA = Area(bandA);
  }
  if (mode == 2) {
    bandB = CtbRect(std::max(0, cx - dx), 0, std::min(cx + dx, W), H);
    if (index.Valid(bandB)) areaB = Area(bandB);
  }

  CtbRect c = seed;
  Blocks b;
  BlockBorders(c, W, H, b);
  while (!b.All()) {
    const CtbRect t(std::max(0, c.left - dx), std::max(0, c.top - dy), std::min(c.right + dx, W),
                    std::min(c.bottom + dy, H));
    if (!index.Valid(CtbRect(c.left, t.top, c.right, c.top))) b.top = true;
    if (!index.Valid(CtbRect(t.left, c.top, c.left, c.bottom))) b.left = true;
    if (!index.Valid(CtbRect(c.right, c.top, t.right, c.bottom))) b.right = true;
    if (!index.Valid(CtbRect(c.left, c.bottom, c.right, t.bottom))) b.bottom = true;
    if (!index.Valid(CtbRect(t.left, t.top, c.left, c.top))) b.top = b.left = true;
    if (!index.Valid(CtbRect(c.right, t.top, t.right, c.top))) b.top = b.right = true;
    if (!index.Valid(CtbRect(t.left, c.bottom, c.left, t.bottom))) b.bottom = b.left = true;
    if (!index.Valid(CtbRect(c.right, c.bottom, t.right, t.bottom))) b.bottom = b.right = true;
    if (!b.left) c.left = t.left;
    if (!b.top) c.top = t.top;
    if (!b.right) c.right = t.right;
    if (!b.bottom) c.bottom = t.bottom;
    BlockBorders(c, W, H, b);
    if (mode == 1 && (b.top || b.bottom) && !(b.left && b.right)) {
      // Wide preference: the rows grown this pass are given back while the sides still move.
      if (!b.top) c.top += dy;
      if (!b.bottom) c.bottom -= dy;
      b = Blocks();
    } else if (mode == 2 && (b.left || b.right) && !(b.top && b.bottom)) {
      if (!b.left) c.left += dx;
      if (!b.right) c.right -= dx;
      b = Blocks();
    }
  }
  if (mode == 1) {
    c.top = std::max(0, c.top + dy);
    c.bottom = std::min(c.bottom - dy, H);
  } else if (mode == 2) {
    c.left = std::max(0, c.left + dx);
    c.right = std::min(c.right - dx, W);
  }

  struct Candidate {
    CtbRect rect;
    int64_t area;
  };
  const auto weighted = [](int64_t area, bool favoured) { return favoured ? int64_t(double(area) * 1.25) : area; };
  const CtbRect cq = Refined(mask, index, c, kOrderQ), cr = Refined(mask, index, c, kOrderR),
                cp = Refined(mask, index, c, kOrderP);
  const CtbRect sq = Refined(mask, index, seed, kOrderQ), sr = Refined(mask, index, seed, kOrderR),
                sp = Refined(mask, index, seed, kOrderP);
  const Candidate candidates[8] = {
      {bandA, weighted(areaA, mode == 1)},    {bandB, weighted(areaB, mode == 2)},
      {cq, weighted(Area(cq), mode == 1)},    {cr, weighted(Area(cr), mode == 2)},
      {cp, Area(cp)},                         {sq, weighted(Area(sq), mode == 1)},
      {sr, weighted(Area(sr), mode == 2)},    {sp, Area(sp)},
  };
  const Candidate* best = &candidates[0];
  for (const Candidate& candidate : candidates) {
    if (candidate.area > best->area) best = &candidate;
  }
  // Only a rectangle of valid pixels with some area is an answer.
  if (best->area <= 0 || !index.Valid(best->rect)) return CtbRect();
  return best->rect;
}

}  // namespace

CtbRect GrowValidRectangle(const CtbCropMask& mask, int mode, const CtbPoint& start) {
  if (mode < 0 || mode > 2 || mask.GetWidth() <= 0 || mask.GetHeight() <= 0) return CtbRect();
  return Grow(mask, CoverIndex(mask), mode, start);
}

CtbRect FindCropRectangle(const CtbCropMask& mask, const CtbPoint& start) {
  if (mask.GetWidth() <= 0 || mask.GetHeight() <= 0) return CtbRect();
  const CoverIndex index(mask);
  CtbRect best;
  int64_t bestArea = 0;
  for (int mode = 0; mode < 3; ++mode) {
    const CtbRect r = Grow(mask, index, mode, start);
    const int64_t area = Area(r);
    if (mode == 0 || area > bestArea) {
      best = r;
      bestArea = area;
    }
  }
  return best;
}
