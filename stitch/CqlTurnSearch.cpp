#include "stitch/CqlTurnSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The levels kept: halved from the shot until no wider than the finest (CqlTurnSearchShot's
// kFinestWidth), down to the coarsest.
constexpr int kCoarsestWidth = 64;
// The band-pass: the logarithm blurred narrowly (the noise and the JPEG blocks go) less the same
// blurred widely (the exposure and the lens's fall-off of light go), in pixels of the level.
constexpr double kNarrowBlur = 1.0;
constexpr double kWideBlur = 5.0;
// The contrast a pixel is measured against: the band-pass's energy blurred this widely, and a floor
// (in the logarithm) below which a flat area's noise stays small.
constexpr double kContrastBlur = 6.0;
constexpr double kContrastFloor = 0.01;
// Added to the levels before the logarithm, so that the noise of the darkest pixels does not swell.
constexpr double kDarkLevel = 8.0;
// Pixels this close to a level's border take no part (nor does a landing there, whose
// interpolation would reach past the image). The blurs repeat the border pixel past the image, and
// the wide ones reach further in (15 and 18 pixels), but what they saw there only shifts the
// band-pass slowly across the image: overlaps of a sixth of a shot, which at the coarsest level
// (64 to 127 pixels wide) lie wholly within that reach, give their true turn all the same, and a
// border as wide as the reach would leave them almost nothing to be scored on.
constexpr int kBorder = 2;
// The last placing of the best turn, on the finest level, which alone sets how sure the turn is,
// takes only the samples (and landings) two widths of the wide blur from the sides, whose band-pass
// saw the scene rather than the border pixel repeated: those nearer the sides drew the turns of a
// garden's rows of leaves two pixels from their true ones.
constexpr int kFinalBorder = int(2 * kWideBlur);
// A turn is scored only when this fraction of shot b's samples falls on shot a.
constexpr double kLeastShared = 0.1;
// About this many samples of shot b are scored per turn of the coarsest level's grid, and a pair
// is refined only when a turn of that grid correlates this well (the coarsest level of shots that
// do not overlap correlates below this on three pairs in four; of those that share a sixth, above
// 0.7).
constexpr int kCoarseSamples = 500;
constexpr double kLeastCoarseScore = 0.6;
// The coarsest level's grid of turns, in its pixels (its refinement climbs between them).
constexpr double kCoarseGridPixels = 2;
// The rolls tried at the coarsest level, degrees, and the peaks of that level refined.
constexpr double kRollsDegrees[] = {-3, 0, 3};
constexpr int kPeaksRefined = 8;
// Peaks followed past the two coarsest levels.
constexpr int kPeaksFollowed = 3;
// About this many samples of shot b are scored per turn on the finer levels.
constexpr int kSamplesPerTurn = 4000;
// And by the last placing of the best turn.
constexpr int kSamplesFinal = 40000;
// Peaks refined to turns at least this many of the coarsest level's steps apart lie elsewhere.
constexpr double kElsewhereSteps = 3;
// How a peak falls off around it is measured on the finest level in moves of the turn that carry
// shot b's samples over shot a by a root mean square of so many of that level's pixels: the
// curvature of the score from moves of kRidgeCurveStep, and the best score kRidgeReach away along
// the direction in which it falls off least, within kRidgeAcross of that line. The band-pass keeps
// shapes of up to a wide blur, and a scene's own shapes no longer line up a few wide blurs off
// their place; a slow change of brightness across the overlap, or rings round a point, line up all
// along a line of turns (a ridge, curved for rings), and the score there stays within a few
// hundredths of the peak's.
constexpr double kRidgeCurveStep = 2;
constexpr double kRidgeReach = 4 * kWideBlur;
constexpr double kRidgeAcross = 2;

constexpr double kDegree = 3.14159265358979323846 / 180;

// A Gaussian blur of `values` (width x height, row by row) in place, the border pixel repeated.
// Each pixel sums its taps in kernel order; the loops run across the pixels, so that the compiler
// takes several pixels at a time.
void Blur(std::vector<float>& values, int width, int height, double sigma) {
  const int radius = std::max(1, int(std::ceil(3 * sigma)));
  std::vector<float> kernel(size_t(2 * radius + 1));
  double sum = 0;
  for (int k = -radius; k <= radius; ++k) sum += kernel[size_t(k + radius)] = float(std::exp(-0.5 * k * k / (sigma * sigma)));
  for (float& k : kernel) k = float(k / sum);
  // Along the rows: each row with its border pixels repeated `radius` times either side.
  std::vector<float> line(size_t(width + 2 * radius));
  for (int y = 0; y < height; ++y) {
    float* row = values.data() + size_t(y) * size_t(width);
    for (int x = -radius; x < width + radius; ++x) line[size_t(x + radius)] = row[std::clamp(x, 0, width - 1)];
    std::fill(row, row + width, 0.0f);
    for (int k = 0; k <= 2 * radius; ++k) {
      const float weight = kernel[size_t(k)];
      const float* from = line.data() + k;
      for (int x = 0; x < width; ++x) row[x] += weight * from[x];
    }
  }
  // Down the columns: each output row from the rows around it, the first and last repeated.
  const std::vector<float> rows = values;
  for (int y = 0; y < height; ++y) {
    float* out = values.data() + size_t(y) * size_t(width);
    std::fill(out, out + width, 0.0f);
    for (int k = 0; k <= 2 * radius; ++k) {
      const float weight = kernel[size_t(k)];
      const float* from = rows.data() + size_t(std::clamp(y + k - radius, 0, height - 1)) * size_t(width);
      for (int x = 0; x < width; ++x) out[x] += weight * from[x];
    }
  }
}

// Each output pixel the mean of a 2 x 2 block (a last odd row or column left out).
std::vector<float> Halve(const std::vector<float>& values, int width, int height) {
  const int w = width / 2, h = height / 2;
  std::vector<float> out(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = size_t(2 * y) * size_t(width) + size_t(2 * x);
      out[size_t(y) * size_t(w) + size_t(x)] =
          0.25f * (values[i] + values[i + 1] + values[i + size_t(width)] + values[i + size_t(width) + 1]);
    }
  return out;
}

// Ry(yaw) Rx(pitch) Rz(roll): turns shot b's rays into shot a's axes.
CtbMatrix33 TurnOf(double yaw, double pitch, double roll) {
  const double cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
  const double cr = std::cos(roll), sr = std::sin(roll);
  const CtbMatrix33 ry(cy, 0, sy, 0, 1, 0, -sy, 0, cy);
  const CtbMatrix33 rx(1, 0, 0, 0, cp, -sp, 0, sp, cp);
  const CtbMatrix33 rz(cr, -sr, 0, sr, cr, 0, 0, 0, 1);
  return ry * rx * rz;
}

// Shot b's samples on one level: their rays (camera axes, full-size focal) and band-passed values.
struct Samples {
  std::vector<float> rays;  // x, y per sample; z is 1
  std::vector<float> values;
  int border = kBorder;  // the samples' distance from the level's sides, and that of their landings
  // Where the samples land in the other shot for the turn being scored (work memory).
  mutable std::vector<float> landingX, landingY;
};

Samples SamplesOf(const CqlTurnSearchShot::Level& level, double focal, int fullWidth, int fullHeight, int stride,
                  int border = kBorder) {
  Samples s;
  s.border = border;
  for (int y = border; y < level.height - border; y += stride)
    for (int x = border; x < level.width - border; x += stride) {
      const double fx = level.scale * (x + 0.5) - 0.5, fy = level.scale * (y + 0.5) - 0.5;
      s.rays.push_back(float((fx - fullWidth / 2.0) / focal));
      s.rays.push_back(float((fy - fullHeight / 2.0) / focal));
      s.values.push_back(level.values[size_t(y) * size_t(level.width) + size_t(x)]);
    }
  return s;
}

// The stride between samples that spreads about `count` of them over a level.
int SampleStride(const CqlTurnSearchShot::Level& level, int count) {
  return std::max(1, int(std::lround(std::sqrt(double(level.width) * level.height / count))));
}

// What a candidate is refined with on one level: shot b's samples there, and the steps of the
// refinement's grid, a pixel of the level in yaw and pitch and a roll that moves the corners of b by
// a pixel of the level.
struct LevelRefinement {
  Samples samples;
  double step = 0, rollStep = 0;
};

LevelRefinement RefinementOn(const CqlTurnSearchShot::Level& levelB, double focal, int fullWidthB, int fullHeightB) {
  LevelRefinement on;
  on.samples = SamplesOf(levelB, focal, fullWidthB, fullHeightB, SampleStride(levelB, kSamplesPerTurn));
  on.step = levelB.scale / focal;
  on.rollStep = levelB.scale / (0.5 * std::hypot(fullWidthB, fullHeightB));
  return on;
}

struct Score {
  double correlation = -2;  // -2: too few samples shared
  double shared = 0;
};

// The normalised correlation of b's samples with shot a's level where `turn` (b's rays into a's
// axes) sends them.
Score ScoreTurn(const CtbMatrix33& turn, const Samples& b, const CqlTurnSearchShot::Level& a, double focal,
                int fullWidth, int fullHeight) {
  const double* m = turn.m;
  const double inv = 1 / a.scale;
  // A full-size position p sits at level position (p + 0.5) / scale - 0.5.
  const double f = focal * inv;
  const float cx = float((fullWidth / 2.0 + 0.5) * inv - 0.5), cy = float((fullHeight / 2.0 + 0.5) * inv - 0.5);
  const float r0 = float(f * m[0]), r1 = float(f * m[1]), r2 = float(f * m[2]);
  const float r3 = float(f * m[3]), r4 = float(f * m[4]), r5 = float(f * m[5]);
  const float r6 = float(m[6]), r7 = float(m[7]), r8 = float(m[8]);
  const float xMax = float(a.width - 1 - b.border), yMax = float(a.height - 1 - b.border);
  const size_t count = b.values.size();
  // Where every sample lands, in one pass without branches (the compiler runs it several samples at
  // a time); a sample behind the camera lands far outside.
  std::vector<float>& xs = b.landingX;
  std::vector<float>& ys = b.landingY;
  xs.resize(count);
  ys.resize(count);
  const float* rays = b.rays.data();
  for (size_t i = 0; i < count; ++i) {
    const float rx = rays[2 * i], ry = rays[2 * i + 1];
    const float z = r6 * rx + r7 * ry + r8;
    const float w = z > 0 ? 1 / z : -1e6f;
    xs[i] = (r0 * rx + r1 * ry + r2) * w + cx;
    ys[i] = (r3 * rx + r4 * ry + r5) * w + cy;
  }
  double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
  int n = 0;
  const float border = float(b.border);
  for (size_t i = 0; i < count; ++i) {
    const float x = xs[i], y = ys[i];
    if (!(x >= border && y >= border && x < xMax && y < yMax)) continue;
    const int ix = int(x), iy = int(y);
    const float u = x - float(ix), v = y - float(iy);
    const float* p = a.values.data() + size_t(iy) * size_t(a.width) + size_t(ix);
    const double va = (1 - v) * ((1 - u) * p[0] + u * p[1]) + v * ((1 - u) * p[a.width] + u * p[a.width + 1]);
    const double vb = b.values[i];
    sa += va;
    sb += vb;
    saa += va * va;
    sbb += vb * vb;
    sab += va * vb;
    ++n;
  }
  Score score;
  score.shared = count ? double(n) / double(count) : 0;
  if (score.shared < kLeastShared || n < 16) return score;
  const double varA = n * saa - sa * sa, varB = n * sbb - sb * sb;
  if (!(varA > 0 && varB > 0)) return score;
  score.correlation = (n * sab - sa * sb) / std::sqrt(varA * varB);
  return score;
}

struct Candidate {
  double yaw = 0, pitch = 0, roll = 0;
  Score score;
};

// Hill-climbs a candidate on one level over a local grid of half steps in yaw and pitch, `reach`
// of them either way, and whole steps in roll, until the best of the grid is its middle.
void Refine(Candidate& c, const Samples& b, const CqlTurnSearchShot::Level& a, double focal, int fullWidth,
            int fullHeight, double step, double rollStep, int reach = 2) {
  c.score = ScoreTurn(TurnOf(c.yaw, c.pitch, c.roll), b, a, focal, fullWidth, fullHeight);
  for (int round = 0; round < 6; ++round) {
    Candidate best = c;
    for (int r = -1; r <= 1; ++r)
      for (int p = -reach; p <= reach; ++p)
        for (int y = -reach; y <= reach; ++y) {
          if (!r && !p && !y) continue;
          Candidate t{c.yaw + 0.5 * y * step, c.pitch + 0.5 * p * step, c.roll + r * rollStep, {}};
          t.score = ScoreTurn(TurnOf(t.yaw, t.pitch, t.roll), b, a, focal, fullWidth, fullHeight);
          if (t.score.correlation > best.score.correlation) best = t;
        }
    if (best.yaw == c.yaw && best.pitch == c.pitch && best.roll == c.roll) break;
    c = best;
  }
  // The peak between the grid's points, along each axis on its own.
  auto vertex = [&](double Candidate::*axis, double h) {
    Candidate lo = c, hi = c;
    lo.*axis -= h;
    hi.*axis += h;
    const double s0 = c.score.correlation;
    const double sl = ScoreTurn(TurnOf(lo.yaw, lo.pitch, lo.roll), b, a, focal, fullWidth, fullHeight).correlation;
    const double sh = ScoreTurn(TurnOf(hi.yaw, hi.pitch, hi.roll), b, a, focal, fullWidth, fullHeight).correlation;
    const double curve = sl + sh - 2 * s0;
    if (sl < -1 || sh < -1 || !(curve < 0)) return;
    const double offset = std::clamp(0.5 * (sl - sh) / curve, -0.5, 0.5);
    Candidate moved = c;
    moved.*axis += offset * h;
    moved.score = ScoreTurn(TurnOf(moved.yaw, moved.pitch, moved.roll), b, a, focal, fullWidth, fullHeight);
    if (moved.score.correlation >= c.score.correlation) c = moved;
  };
  vertex(&Candidate::yaw, 0.5 * step);
  vertex(&Candidate::pitch, 0.5 * step);
  vertex(&Candidate::roll, rollStep);
}

// A turn moved from a candidate's by `u`, in steps of (yaw, pitch, roll).
Candidate Moved(const Candidate& c, const double (&u)[3], const double (&steps)[3]) {
  return {c.yaw + u[0] * steps[0], c.pitch + u[1] * steps[1], c.roll + u[2] * steps[2], {}};
}

// The 3 x 3 symmetric matrix `m` made diagonal by Jacobi rotations: its eigenvalues on the diagonal,
// the eigenvectors the columns of `vectors`.
void Diagonalise(double (&m)[3][3], double (&vectors)[3][3]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) vectors[i][j] = i == j;
  for (int sweep = 0; sweep < 16; ++sweep)
    for (int p = 0; p < 3; ++p)
      for (int q = p + 1; q < 3; ++q) {
        if (!(std::abs(m[p][q]) > 1e-15)) continue;
        const double theta = 0.5 * std::atan2(2 * m[p][q], m[q][q] - m[p][p]);
        const double c = std::cos(theta), s = std::sin(theta);
        for (int k = 0; k < 3; ++k) {
          const double kp = m[k][p], kq = m[k][q];
          m[k][p] = c * kp - s * kq;
          m[k][q] = s * kp + c * kq;
        }
        for (int k = 0; k < 3; ++k) {
          const double pk = m[p][k], qk = m[q][k];
          m[p][k] = c * pk - s * qk;
          m[q][k] = s * pk + c * qk;
        }
        for (int k = 0; k < 3; ++k) {
          const double kp = vectors[k][p], kq = vectors[k][q];
          vectors[k][p] = c * kp - s * kq;
          vectors[k][q] = s * kp + c * kq;
        }
      }
}

// The best score kRidgeReach from candidate `c` (a peak) along the direction in which its score
// falls off least: near the peak's own score when the overlap pins the turn along some line only.
// -2 when it cannot be measured (too few samples shared).
double RidgeScore(const Candidate& c, const Samples& b, const CqlTurnSearchShot::Level& a, double focal, int fullWidth,
                  int fullHeight, double step, double rollStep) {
  const double steps[3] = {step, step, rollStep};
  auto score = [&](const Candidate& t) {
    return ScoreTurn(TurnOf(t.yaw, t.pitch, t.roll), b, a, focal, fullWidth, fullHeight).correlation;
  };
  // Where the samples shared at the peak land, and how far a step of each of yaw, pitch and roll
  // carries them: the moves' metric, the mean of the products of the samples' displacements.
  const double peak = score(c);
  if (peak < -1) return -2;
  const std::vector<float> x0 = b.landingX, y0 = b.landingY;
  const float border = float(b.border), xMax = float(a.width - 1 - b.border), yMax = float(a.height - 1 - b.border);
  std::vector<size_t> shared;
  for (size_t i = 0; i < x0.size(); ++i)
    if (x0[i] >= border && y0[i] >= border && x0[i] < xMax && y0[i] < yMax) shared.push_back(i);
  std::vector<float> dx[3], dy[3];
  for (int k = 0; k < 3; ++k) {
    double u[3] = {0, 0, 0};
    u[k] = 1;
    score(Moved(c, u, steps));
    for (size_t i : shared) {
      dx[k].push_back(b.landingX[i] - x0[i]);
      dy[k].push_back(b.landingY[i] - y0[i]);
    }
  }
  double metric[3][3] = {};
  for (int p = 0; p < 3; ++p)
    for (int q = 0; q < 3; ++q) {
      for (size_t i = 0; i < shared.size(); ++i)
        metric[p][q] += double(dx[p][i]) * dx[q][i] + double(dy[p][i]) * dy[q][i];
      metric[p][q] /= double(std::max<size_t>(shared.size(), 1));
    }
  // Its Cholesky factor L (metric = L L^T): a move w in pixels is the move L^-T w in steps.
  double l[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j) {
      double sum = metric[i][j];
      for (int k = 0; k < j; ++k) sum -= l[i][k] * l[j][k];
      if (i == j) {
        if (!(sum > 1e-12)) return -2;
        l[i][i] = std::sqrt(sum);
      } else {
        l[i][j] = sum / l[j][j];
      }
    }
  auto inSteps = [&](const double (&w)[3]) {
    double u[3];
    for (int i = 2; i >= 0; --i) {
      double sum = w[i];
      for (int k = i + 1; k < 3; ++k) sum -= l[k][i] * u[k];
      u[i] = sum / l[i][i];
    }
    return Moved(c, u, steps);
  };
  // The curvature of the score in pixels of move; a move that shares too few samples scores -2 and
  // counts as a steep fall.
  const double h = kRidgeCurveStep;
  double curve[3][3];
  for (int i = 0; i < 3; ++i) {
    double w[3] = {0, 0, 0};
    w[i] = h;
    const double plus = score(inSteps(w));
    w[i] = -h;
    const double minus = score(inSteps(w));
    curve[i][i] = (plus + minus - 2 * peak) / (h * h);
    for (int j = i + 1; j < 3; ++j) {
      double v[3] = {0, 0, 0};
      double corners = 0;
      for (int si : {1, -1})
        for (int sj : {1, -1}) {
          v[i] = si * h;
          v[j] = sj * h;
          corners += si * sj * score(inSteps(v));
        }
      curve[i][j] = curve[j][i] = corners / (4 * h * h);
    }
  }
  double vectors[3][3];
  Diagonalise(curve, vectors);
  int flattest = 0;
  for (int i = 1; i < 3; ++i)
    if (curve[i][i] > curve[flattest][flattest]) flattest = i;
  // Along the flattest direction both ways, the best of a small square across it: rings round a
  // point give a ridge that curves away from a straight line.
  const int across1 = (flattest + 1) % 3, across2 = (flattest + 2) % 3;
  double best = -2;
  for (int sign : {1, -1})
    for (int i = -1; i <= 1; ++i)
      for (int j = -1; j <= 1; ++j) {
        double w[3];
        for (int k = 0; k < 3; ++k)
          w[k] = sign * kRidgeReach * vectors[k][flattest] +
                 kRidgeAcross * (i * vectors[k][across1] + j * vectors[k][across2]);
        best = std::max(best, score(inSteps(w)));
      }
  return best;
}

// The angle (radians) between two turns.
double TurnGap(const Candidate& p, const Candidate& q) {
  const CtbMatrix33 d = TurnOf(p.yaw, p.pitch, p.roll).Transpose() * TurnOf(q.yaw, q.pitch, q.roll);
  return std::acos(std::clamp((d.m[0] + d.m[4] + d.m[8] - 1) / 2, -1.0, 1.0));
}

// The turn of a candidate refined on the finest level, placed finely: every pixel of that level
// that the refinement's samples passed over, on a grid of half its steps. R_b R_a^T.
CtbMatrix33 PlacedFinely(Candidate c, const CqlTurnSearchShot& a, const CqlTurnSearchShot& b, double focal,
                         double levelStep, double rollStep) {
  const CqlTurnSearchShot::Level& finestA = a.Levels().back();
  const CqlTurnSearchShot::Level& finestB = b.Levels().back();
  const int stride = SampleStride(finestB, kSamplesFinal);
  Samples samples = SamplesOf(finestB, focal, b.FullWidth(), b.FullHeight(), stride, kFinalBorder);
  // An overlap too narrow to be scored without its edges is placed as the search's own border lets
  // it be: the climb would otherwise go wherever more of it is shared.
  const CtbMatrix33 start = TurnOf(c.yaw, c.pitch, c.roll);
  if (ScoreTurn(start, samples, finestA, focal, a.FullWidth(), a.FullHeight()).correlation < -1)
    samples = SamplesOf(finestB, focal, b.FullWidth(), b.FullHeight(), stride);
  Refine(c, samples, finestA, focal, a.FullWidth(), a.FullHeight(), 0.5 * levelStep, 0.5 * rollStep, 1);
  return TurnOf(c.yaw, c.pitch, c.roll).Transpose();
}

}  // namespace

CqlTurnSearchShot::CqlTurnSearchShot(const CtbImageT<CtbGrayT<unsigned char>>& grey, int fullWidth, int fullHeight,
                                     int margin)
    : fullWidth_(fullWidth), fullHeight_(fullHeight) {
  int width = grey.GetWidth(), height = grey.GetHeight();
  if (width < 8 || height < 8 || fullWidth <= 0 || fullHeight <= 0) return;
  // At least 8 x 8 pixels within the margin keep their own values.
  margin = std::clamp(margin, 0, (std::min(width, height) - 8) / 2);
  std::vector<float> light(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    const auto* row = grey.Row(std::clamp(y, margin, height - 1 - margin));
    for (int x = 0; x < width; ++x)
      light[size_t(y) * size_t(width) + size_t(x)] = float(row[std::clamp(x, margin, width - 1 - margin)].value);
  }
  double scale = double(fullWidth) / width;
  while (width > kFinestWidth && width / 2 >= kCoarsestWidth) {
    light = Halve(light, width, height);
    width /= 2;
    height /= 2;
    scale *= 2;
  }
  for (;;) {
    Level level;
    level.width = width;
    level.height = height;
    level.scale = scale;
    std::vector<float> narrow(light.size());
    for (size_t i = 0; i < light.size(); ++i) narrow[i] = float(std::log(light[i] + kDarkLevel));
    std::vector<float> wide = narrow;
    Blur(narrow, width, height, kNarrowBlur);
    Blur(wide, width, height, kWideBlur);
    for (size_t i = 0; i < narrow.size(); ++i) narrow[i] -= wide[i];
    // Each pixel over the contrast around it: the faint shapes of a cloud weigh as much as the
    // strong line of a horizon, which alone would let the turn slide along it.
    std::vector<float> energy(narrow.size());
    for (size_t i = 0; i < narrow.size(); ++i) energy[i] = narrow[i] * narrow[i];
    Blur(energy, width, height, kContrastBlur);
    for (size_t i = 0; i < narrow.size(); ++i) narrow[i] = float(narrow[i] / std::sqrt(energy[i] + kContrastFloor * kContrastFloor));
    level.values = std::move(narrow);
    levels_.insert(levels_.begin(), std::move(level));
    if (width / 2 < kCoarsestWidth || height / 2 < 2 * kBorder + 4) break;
    light = Halve(light, width, height);
    width /= 2;
    height /= 2;
    scale *= 2;
  }
}

CqlTurnSearchResult SearchTurn(const CqlTurnSearchShot& a, const CqlTurnSearchShot& b, double focal) {
  CqlTurnSearchResult result;
  // An infinite focal length would make the grid's step 0 and its size 0 / 0 (the focal of a flat
  // scan is large but finite).
  if (a.Levels().empty() || b.Levels().empty() || !(focal > 0 && std::isfinite(focal))) return result;
  const size_t levels = std::min(a.Levels().size(), b.Levels().size());
  // Level k of each counting from the finest; the coarsest common one first.
  auto levelOf = [levels](const CqlTurnSearchShot& s, size_t fromCoarsest) -> const CqlTurnSearchShot::Level& {
    return s.Levels()[s.Levels().size() - levels + fromCoarsest];
  };
  const int aw = a.FullWidth(), ah = a.FullHeight(), bw = b.FullWidth(), bh = b.FullHeight();

  // The coarsest level: every turn on a grid of one pixel of it, over all that keeps a share.
  const CqlTurnSearchShot::Level& coarseA = levelOf(a, 0);
  const CqlTurnSearchShot::Level& coarseB = levelOf(b, 0);
  const double step = coarseB.scale / focal;
  const double gridStep = kCoarseGridPixels * step;
  const Samples coarseSamples = SamplesOf(coarseB, focal, bw, bh, SampleStride(coarseB, kCoarseSamples));
  const double yawReach = std::atan(0.5 * aw / focal) + std::atan(0.5 * bw / focal);
  const double pitchReach = std::atan(0.5 * ah / focal) + std::atan(0.5 * bh / focal);
  const int yaws = int(yawReach / gridStep), pitches = int(pitchReach / gridStep);
  const int rolls = int(std::size(kRollsDegrees));
  const int across = 2 * yaws + 1, down = 2 * pitches + 1;
  std::vector<Score> grid(size_t(rolls) * size_t(down) * size_t(across));
  auto at = [&](int r, int p, int y) -> Score& {
    return grid[(size_t(r) * size_t(down) + size_t(p + pitches)) * size_t(across) + size_t(y + yaws)];
  };
  for (int r = 0; r < rolls; ++r)
    for (int p = -pitches; p <= pitches; ++p)
      for (int y = -yaws; y <= yaws; ++y)
        at(r, p, y) = ScoreTurn(TurnOf(y * gridStep, p * gridStep, kRollsDegrees[r] * kDegree), coarseSamples, coarseA, focal,
                                aw, ah);

  // The peaks: no neighbour in the grid scores higher.
  std::vector<Candidate> peaks;
  for (int r = 0; r < rolls; ++r)
    for (int p = -pitches; p <= pitches; ++p)
      for (int y = -yaws; y <= yaws; ++y) {
        const Score& s = at(r, p, y);
        if (s.correlation < -1) continue;
        bool peak = true;
        for (int dr = -1; dr <= 1 && peak; ++dr)
          for (int dp = -1; dp <= 1 && peak; ++dp)
            for (int dy = -1; dy <= 1 && peak; ++dy) {
              const int rr = r + dr, pp = p + dp, yy = y + dy;
              if ((!dr && !dp && !dy) || rr < 0 || rr >= rolls || pp < -pitches || pp > pitches || yy < -yaws ||
                  yy > yaws)
                continue;
              const Score& n = at(rr, pp, yy);
              // Ties go to the first in grid order.
              if (n.correlation > s.correlation || (n.correlation == s.correlation && (dr * down + dp) * across + dy < 0))
                peak = false;
            }
        if (peak) peaks.push_back({y * gridStep, p * gridStep, kRollsDegrees[r] * kDegree, s});
      }
  if (peaks.empty()) return result;
  auto byScore = [](const Candidate& l, const Candidate& r) { return l.score.correlation > r.score.correlation; };
  std::stable_sort(peaks.begin(), peaks.end(), byScore);
  if (peaks.size() > size_t(kPeaksRefined)) peaks.resize(size_t(kPeaksRefined));
  result.coarseScore = peaks.front().score.correlation;
  // Shots that resemble nowhere at the coarsest level are not refined: most pairs of a set do not
  // overlap, and their refinement would take most of the search's time.
  if (result.coarseScore < kLeastCoarseScore) return result;

  // Each peak refined down to the finest level. Peaks that climbed to the same turn as a better one
  // go, and past the coarse levels only the few best go on.
  double levelStep = step, rollStep = 0;
  for (size_t k = 0; k < levels; ++k) {
    const CqlTurnSearchShot::Level& levelA = levelOf(a, k);
    const LevelRefinement on = RefinementOn(levelOf(b, k), focal, bw, bh);
    levelStep = on.step;
    rollStep = on.rollStep;
    for (Candidate& c : peaks) Refine(c, on.samples, levelA, focal, aw, ah, levelStep, rollStep);
    std::stable_sort(peaks.begin(), peaks.end(), byScore);
    std::vector<Candidate> kept;
    for (const Candidate& c : peaks) {
      bool apart = true;
      for (const Candidate& d : kept) apart = apart && TurnGap(c, d) > kElsewhereSteps * step;
      if (apart) kept.push_back(c);
    }
    if (k >= 1 && kept.size() > size_t(kPeaksFollowed)) kept.resize(size_t(kPeaksFollowed));
    peaks = std::move(kept);
  }
  const Candidate& best = peaks.front();
  if (best.score.correlation < -1) return result;
  result.found = true;
  result.score = best.score.correlation;
  result.shared = best.score.shared;
  if (peaks.size() > 1) result.nextScore = peaks[1].score.correlation;
  const LevelRefinement finest = RefinementOn(levelOf(b, levels - 1), focal, bw, bh);
  result.ridgeScore = RidgeScore(best, finest.samples, levelOf(a, levels - 1), focal, aw, ah, levelStep, rollStep);
  result.turn = PlacedFinely(best, a, b, focal, levelStep, rollStep);
  return result;
}

CqlTurnSearchResult RefineTurn(const CqlTurnSearchShot& a, const CqlTurnSearchShot& b, double focal,
                               const CtbMatrix33& near) {
  CqlTurnSearchResult result;
  if (a.Levels().empty() || b.Levels().empty() || !(focal > 0 && std::isfinite(focal))) return result;
  const size_t levels = std::min(a.Levels().size(), b.Levels().size());
  const int aw = a.FullWidth(), ah = a.FullHeight(), bw = b.FullWidth(), bh = b.FullHeight();
  // The turn as the search writes it, Ry(yaw) Rx(pitch) Rz(roll) from b's axes into a's: its third
  // column is (sin yaw cos pitch, -sin pitch, cos yaw cos pitch), its middle row (cos pitch sin
  // roll, cos pitch cos roll, -sin pitch).
  const CtbMatrix33 m = near.Transpose();
  Candidate c;
  c.pitch = std::asin(std::clamp(-m.m[5], -1.0, 1.0));
  c.yaw = std::atan2(m.m[2], m.m[8]);
  c.roll = std::atan2(m.m[3], m.m[4]);
  // The two finest levels: the turn given lies within a few of their pixels.
  double levelStep = 0, rollStep = 0;
  for (size_t k = levels >= 2 ? levels - 2 : 0; k < levels; ++k) {
    const CqlTurnSearchShot::Level& levelA = a.Levels()[a.Levels().size() - levels + k];
    const LevelRefinement on = RefinementOn(b.Levels()[b.Levels().size() - levels + k], focal, bw, bh);
    levelStep = on.step;
    rollStep = on.rollStep;
    Refine(c, on.samples, levelA, focal, aw, ah, levelStep, rollStep);
  }
  if (c.score.correlation < -1) return result;
  result.found = true;
  result.score = c.score.correlation;
  result.shared = c.score.shared;
  const LevelRefinement finest = RefinementOn(b.Levels().back(), focal, bw, bh);
  result.ridgeScore = RidgeScore(c, finest.samples, a.Levels().back(), focal, aw, ah, levelStep, rollStep);
  result.turn = PlacedFinely(c, a, b, focal, levelStep, rollStep);
  return result;
}
