#pragma once
// The turn between two shots found by comparing their pixels where they overlap: the evidence for a
// pair whose overlap holds no corners that match (an overcast sky, a smooth wall, the edges of a
// small overlap darkened by the lens), where the corner vote proposes nothing near the truth.
//
// Each shot is kept as a small pyramid of the logarithm of its light, band-passed: the difference
// of a narrow and a wide blur takes away the shot's own exposure (a constant in the logarithm) and
// the slow fall-off of light toward its corners, and keeps the shapes of a few pixels to a few
// tens that clouds and soft texture hold. At the coarsest level every turn whose views share a
// tenth of a shot is scored by the normalised correlation of the two shots over their overlap; the
// best few peaks are refined level by level on a local grid, and the best one found stands with
// the best score of the peaks that lie elsewhere (a pattern that repeats gives several that score
// alike) and the score some pixels from it where it falls off least (an overlap that holds only a
// slow change of brightness across it, or rings round a point, pins the turn along a line and
// not across it: the peak is a ridge), for the caller to judge.
#include <vector>

#include "geometry/CtbMatrix33.h"
#include "image/CtbImage.h"

class CqlTurnSearchShot {
public:
  // The finest level is the shot halved until it is no wider than this.
  static constexpr int kFinestWidth = 700;

  // `grey`: the shot at any size, `fullWidth` x `fullHeight` its size at full size (where the
  // focal length and the principal point, the middle of the image, are given). An empty image
  // gives a shot without levels, which no search finds. `margin`: the pixels along each side of
  // `grey` that do not show the scene as it is (a smoothing that took the pixels past the image for
  // black darkened them); each takes the value of the nearest pixel within, as the blurs below take
  // the border pixel's past the image.
  CqlTurnSearchShot(const CtbImageT<CtbGrayT<unsigned char>>& grey, int fullWidth, int fullHeight, int margin = 0);

  struct Level {
    int width = 0;
    int height = 0;
    double scale = 1;           // full-size pixels per pixel of the level
    std::vector<float> values;  // the band-passed logarithm, row by row
  };
  // Coarsest first.
  const std::vector<Level>& Levels() const { return levels_; }
  int FullWidth() const { return fullWidth_; }
  int FullHeight() const { return fullHeight_; }

private:
  std::vector<Level> levels_;
  int fullWidth_ = 0;
  int fullHeight_ = 0;
};

struct CqlTurnSearchResult {
  bool found = false;     // false when the shots have no levels, or no turn lets them share enough
                          // or correlates at all well at the coarsest level
  CtbMatrix33 turn;       // R_b R_a^T: from shot a's camera axes to shot b's
  double score = 0;       // the correlation of the best turn at the finest level
  double nextScore = -1;  // the best of the peaks that lie elsewhere, refined alike; -1 when none
  // The best score twenty pixels of the finest level from the best turn, along the direction in
  // which it falls off least: near `score` when the overlap pins the turn along a line only (a
  // ridge, not a peak); -2 when it could not be measured.
  double ridgeScore = -2;
  double shared = 0;      // the fraction of shot b's samples that fall on shot a at the best turn
  double coarseScore = -1;  // the best correlation of the coarsest level's grid
};

// The turn of shot b from shot a, both taken with `focal` (full-size pixels) and no distortion.
CqlTurnSearchResult SearchTurn(const CqlTurnSearchShot& a, const CqlTurnSearchShot& b, double focal);
// The turn of shot b from shot a refined from `near` (R_b R_a^T, within a few pixels of the finest
// levels, as the cameras of two placed shots give it) on the two finest levels alone: no search
// elsewhere, so nextScore and coarseScore stay -1 (ridgeScore is measured).
CqlTurnSearchResult RefineTurn(const CqlTurnSearchShot& a, const CqlTurnSearchShot& b, double focal,
                               const CtbMatrix33& near);
