/*
 * Finds a reference patch in a target image by block matching and, when the correlation score is
 * too low, tries turned and scaled versions of the patch. MatchWithRotationScale checks its input,
 * ties the template cache to the point, matches the template at the given angle and scale, and
 * hands over to RefineRotationScale only below the minimum score. Both get their templates from
 * TemplateFor, whose key is angle and scale alone, so PrepareTemplateCache has to run first.
 * MatchBlock takes the short way, without cache or score.
 */
#include "geometry/CtbPatchMatcher.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A search that starts with more templates than this in the cache empties it first.
constexpr size_t kMaxCachedTemplates = 500;
// Resampled templates reach this far beyond the template box, room for the filters' margin.
constexpr int kTemplateBorder = 9;
// Search extents of every candidate of the rotation and scale refinement.
constexpr int kRefinementExtent = 2;

// The static_casts to CtbColorImage and CtbGrayImage below rest on these two tests: the pixel type
// stands for the concrete image class.
bool BothColor(const CtbImage& a, const CtbImage& b) {
  return a.GetPixelType() == kPixelColor && b.GetPixelType() == kPixelColor;
}
bool BothGray(const CtbImage& a, const CtbImage& b) {
  return a.GetPixelType() == kPixelGray8 && b.GetPixelType() == kPixelGray8;
}

}  // namespace

CtbPatchMatcher::CtbPatchMatcher() = default;

// m_settings is filled by position, so the brace list must keep the field order of
// BlockMatchSettings: top, bottom, right, left, for the half-sizes and then for the extents.
CtbPatchMatcher::CtbPatchMatcher(int disabled, int subPixelDivisions, int halfTop, int halfBottom, int halfRight,
                                 int halfLeft, int extentTop, int extentBottom, int extentRight, int extentLeft,
                                 bool filter, double angleStep, int angleSteps, double scaleStep, int scaleSteps,
                                 int angleLevels, int scaleLevels, double minimumScore)
    : m_disabled(disabled),
      m_settings{subPixelDivisions, halfTop, halfBottom, halfRight, halfLeft,
                 extentTop,         extentBottom, extentRight, extentLeft, filter},
      m_angleStep(angleStep),
      m_angleSteps(angleSteps),
      m_scaleStep(scaleStep),
      m_scaleSteps(scaleSteps),
      m_angleLevels(angleLevels),
      m_scaleLevels(scaleLevels),
      m_minimumScore(minimumScore) {}

CtbPatchMatcher::~CtbPatchMatcher() = default;

bool CtbPatchMatcher::MatchBlock(const CtbImage& reference, const CtbImage& target, const float* pointA,
                                 float* pointB) {
  // Comes before the pixel type tests, so a disabled matcher succeeds here even for a mixed pair
  // of images, which MatchWithRotationScale rejects.
  if (m_disabled) return true;
  if (BothColor(reference, target))
    return MatchBlockColor(static_cast<const CtbColorImage&>(reference), static_cast<const CtbColorImage&>(target),
                           pointA, pointB, m_settings);
  if (BothGray(reference, target))
    return MatchBlockGray(static_cast<const CtbGrayImage&>(reference), static_cast<const CtbGrayImage&>(target),
                          pointA, pointB, m_settings);
  return false;
}

CtbPatchMatcher::TemplateFrame CtbPatchMatcher::FrameAround(const float* pointA) const {
  const BlockMatchSettings& s = m_settings;
  // The box starts on a whole pixel and the fraction moves into f.point. With pointA[0] = 100.25
  // and left and right half-sizes of 5, x0 is 100 - 5 - 9 = 86, the width 29 and point[0] 14.25,
  // and 86 + 14.25 gives back 100.25.
  const int x = int(pointA[0]), y = int(pointA[1]);
  TemplateFrame f;
  f.x0 = x - s.halfLeft - kTemplateBorder;
  f.y0 = y - s.halfTop - kTemplateBorder;
  f.width = s.halfLeft + s.halfRight + 2 * kTemplateBorder + 1;
  f.height = s.halfTop + s.halfBottom + 2 * kTemplateBorder + 1;
  f.point[0] = float(s.halfLeft + kTemplateBorder + (pointA[0] - x));
  f.point[1] = float(s.halfTop + kTemplateBorder + (pointA[1] - y));
  return f;
}

void CtbPatchMatcher::PrepareTemplateCache(const CtbImage& reference, const float* pointA) {
  const BlockMatchSettings& s = m_settings;
  const int halfSizes[4] = {s.halfTop, s.halfBottom, s.halfRight, s.halfLeft};
  // The reference is recognised by its address and the point by exact equality, so even a tiny
  // move of the point counts as another patch.
  const bool samePatch = m_cachedReference == &reference && m_cachedPoint[0] == pointA[0] &&
                         m_cachedPoint[1] == pointA[1] && std::equal(halfSizes, halfSizes + 4, m_cachedHalfSizes);
  // The size is tested only here, at the start of a search, so a single search may take the map
  // past the limit. Clearing destroys the images, and with them every pointer TemplateFor returned
  // before.
  if (m_templates.size() > kMaxCachedTemplates || !samePatch) m_templates.clear();
  m_cachedReference = &reference;
  m_cachedPoint[0] = pointA[0];
  m_cachedPoint[1] = pointA[1];
  std::copy(halfSizes, halfSizes + 4, m_cachedHalfSizes);
}

// The map owns the returned image. Later insertions do not move it, so the pointer holds until the
// cache is next cleared.
const CtbImage* CtbPatchMatcher::TemplateFor(const CtbImage& reference, const TemplateFrame& frame,
                                             const float* pointA, double angle, double scale) {
  const auto key = std::make_pair(angle, scale);
  auto found = m_templates.find(key);
  if (found != m_templates.end()) return found->second.get();
  // Rotation by the angle and scaling by the scale about pointA.
  const double px = pointA[0], py = pointA[1];
  const double c = scale * std::cos(angle), s = scale * std::sin(angle);
  // Two rows of three, the last of each being the shift that keeps pointA in place. With angle 0,
  // scale 2 and px = 10, x maps to 2x - 10: 10 stays 10 and 11 becomes 12.
  const double affine[6] = {c, -s, (1 - c) * px + s * py, s, c, (1 - c) * py - s * px};
  std::unique_ptr<CtbImage> patch(ResamplePatch(reference, frame.x0, frame.y0, frame.width, frame.height, affine));
  // A failed resampling is not stored, so asking again for the same angle and scale repeats the
  // attempt.
  if (!patch || patch->IsEmpty()) return nullptr;
  return m_templates.emplace(key, std::move(patch)).first->second.get();
}

bool CtbPatchMatcher::MatchTemplate(const CtbImage& templ, const CtbImage& target, const float* templatePoint,
                                    float* pointB, const BlockMatchSettings& settings, TargetChannels& reuse) const {
  // When disabled, the position stays at the prediction but the caller still scores it, and may
  // still refine angle and scale there.
  if (m_disabled) return true;
  if (BothColor(templ, target))
    return MatchBlockColor(static_cast<const CtbColorImage&>(templ), static_cast<const CtbColorImage&>(target),
                           templatePoint, pointB, settings, &reuse);
  if (BothGray(templ, target))
    return MatchBlockGray(static_cast<const CtbGrayImage&>(templ), static_cast<const CtbGrayImage&>(target),
                          templatePoint, pointB, settings, &reuse);
  return false;
}

// The half-sizes passed are those of the template box without the border that FrameAround adds;
// frame.point places that box inside the larger template.
float CtbPatchMatcher::ScoreMatch(const CtbImage& templ, const TemplateFrame& frame, const CtbImage& target,
                                  const float* pointB) const {
  const BlockMatchSettings& s = m_settings;
  return PatchCorrelationScore(templ, frame.point, target, pointB, s.halfTop, s.halfBottom, s.halfRight, s.halfLeft);
}

bool CtbPatchMatcher::MatchWithRotationScale(const CtbImage& reference, const CtbImage& target, const float* pointA,
                                             float* pointB, bool searchAngles, double& angle, bool searchScales,
                                             double& scale, float* score) {
  if (!(BothColor(reference, target) || BothGray(reference, target))) return false;
  // FrameAround converts the coordinates to int, which is undefined for NaN or values out of
  // range. The limit of 1e9 stays well under the int maximum of about 2.1e9, leaving room to
  // subtract half-sizes and border.
  if (!std::isfinite(pointA[0]) || !std::isfinite(pointA[1]) || std::fabs(pointA[0]) > 1e9f ||
      std::fabs(pointA[1]) > 1e9f)
    return false;
  const BlockMatchSettings& s = m_settings;
  // Negative half-sizes could make the frame empty: -10 on the left and right gives a width of -20
  // + 18 + 1 = -1.
  if (s.halfTop < 0 || s.halfBottom < 0 || s.halfRight < 0 || s.halfLeft < 0) return false;
  PrepareTemplateCache(reference, pointA);
  const TemplateFrame frame = FrameAround(pointA);
  const CtbImage* templ = TemplateFor(reference, frame, pointA, angle, scale);
  if (templ == nullptr) return false;

  // Shared by all matches of this call, which use the same target, and made anew for each call so
  // that nothing carries over to another target.
  TargetChannels reuse;
  float match[2] = {pointB[0], pointB[1]};
  if (!MatchTemplate(*templ, target, frame.point, match, m_settings, reuse)) return false;
  float matchScore = ScoreMatch(*templ, frame, target, match);
  // The search works on copies of position, angle and scale, because it changes them level by
  // level and can still fail; the caller's values are then left as they were.
  double bestAngle = angle, bestScale = scale;
  if (matchScore < m_minimumScore && (searchAngles || searchScales)) {
    if (!RefineRotationScale(reference, target, pointA, match, frame, searchAngles, bestAngle, searchScales,
                             bestScale, matchScore, reuse))
      return false;
  }
  pointB[0] = match[0];
  pointB[1] = match[1];
  angle = bestAngle;
  scale = bestScale;
  if (score) *score = matchScore;
  return true;
}

bool CtbPatchMatcher::MatchWithRotationScale(const CtbImage& reference, const CtbImage& target, const float* pointA,
                                             float* pointB, bool searchAngles, double& angle, bool searchScales,
                                             double& scale, int subPixelDivisions, int halfTop, int halfBottom,
                                             int halfRight, int halfLeft, int extentTop, int extentBottom,
                                             int extentRight, int extentLeft, bool filter, float* score) {
  // The new settings stay in the matcher for later calls, even if this one fails. Changed
  // half-sizes cause the cache to be emptied, changed extents do not.
  m_settings = {subPixelDivisions, halfTop,      halfBottom,  halfRight,  halfLeft,
                extentTop,         extentBottom, extentRight, extentLeft, filter};
  return MatchWithRotationScale(reference, target, pointA, pointB, searchAngles, angle, searchScales, scale, score);
}

bool CtbPatchMatcher::RefineRotationScale(const CtbImage& reference, const CtbImage& target, const float* pointA,
                                          float* pointB, const TemplateFrame& frame, bool searchAngles,
                                          double& angle, bool searchScales, double& scale, float& score,
                                          TargetChannels& reuse) {
  BlockMatchSettings narrow = m_settings;
  narrow.extentTop = narrow.extentBottom = narrow.extentRight = narrow.extentLeft = kRefinementExtent;
  const float start[2] = {pointB[0], pointB[1]};
  float best[2] = {start[0], start[1]};
  double angleStep = m_angleStep, scaleStep = m_scaleStep;
  // The loop includes the last level, so 4 and 4 levels make five passes.
  const int levels = std::max(m_angleLevels, m_scaleLevels);

  for (int level = 0; level <= levels; ++level) {
    // The candidates of this level, around the best so far.
    std::vector<std::pair<double, double>> candidates;
    // Skips the centre and also the pairs that change only one of the two values. With 7 angle
    // steps and 5 scale steps, i runs from -6 to 6 and j from -4 to 4, giving 12 * 8 = 96
    // candidates a level.
    if (searchAngles && searchScales) {
      for (int i = 1 - m_angleSteps; i <= m_angleSteps - 1; ++i)
        for (int j = 1 - m_scaleSteps; j <= m_scaleSteps - 1; ++j)
          if (i != 0 && j != 0) candidates.emplace_back(angle + i * angleStep, scale + j * scaleStep);
    } else if (searchAngles) {
      // Candidates here have scale 1.0, and those of the scale-only search below have angle 0, so
      // a winner also sets the value that was not searched.
      for (int i = 1 - m_angleSteps; i <= m_angleSteps - 1; ++i)
        if (i != 0) candidates.emplace_back(angle + i * angleStep, 1.0);
    } else {
      for (int j = 1 - m_scaleSteps; j <= m_scaleSteps - 1; ++j)
        if (j != 0) candidates.emplace_back(0.0, scale + j * scaleStep);
    }
    double levelAngle = angle, levelScale = scale;
    for (const auto& [a, s] : candidates) {
      const CtbImage* templ = TemplateFor(reference, frame, pointA, a, s);
      // One failed candidate ends the whole search, even if an earlier one had already improved
      // the score.
      if (templ == nullptr) return false;
      // Each candidate starts from the plain match, not from the best so far, so the position
      // cannot drift from candidate to candidate.
      float match[2] = {start[0], start[1]};
      if (!MatchTemplate(*templ, target, frame.point, match, narrow, reuse)) return false;
      const float candidateScore = ScoreMatch(*templ, frame, target, match);
      // The score carries over between levels, so a finer level moves the result only by beating
      // everything before it; on a tie the earlier one stays.
      if (candidateScore > score) {
        score = candidateScore;
        levelAngle = a;
        levelScale = s;
        best[0] = match[0];
        best[1] = match[1];
      }
    }
    angle = levelAngle;
    scale = levelScale;
    // Dividing by the step count makes the next level fill the gap between neighbours: 0.017 / 7
    // is about 0.0024, and six such steps reach 0.0146. A step stops shrinking once its own level
    // count is passed, and a count of zero would divide by zero.
    if (level < levels) {
      if (level <= m_angleLevels && m_angleSteps > 0) angleStep /= m_angleSteps;
      if (level <= m_scaleLevels && m_scaleSteps > 0) scaleStep /= m_scaleSteps;
    }
  }
  pointB[0] = best[0];
  pointB[1] = best[1];
  return true;
}

bool MatchPatch(const CtbImage& reference, const CtbImage& target, const float* pointA, float* pointB,
                bool searchAngles, double& angle, bool searchScales, double& scale, int disabled,
                int subPixelDivisions, int halfTop, int halfBottom, int halfRight, int halfLeft, int extentTop,
                int extentBottom, int extentRight, int extentLeft, bool filter, double angleStep, int angleSteps,
                double scaleStep, int scaleSteps, int angleLevels, int scaleLevels, double minimumScore,
                float* score) {
  CtbPatchMatcher matcher(disabled, subPixelDivisions, halfTop, halfBottom, halfRight, halfLeft, extentTop,
                          extentBottom, extentRight, extentLeft, filter, angleStep, angleSteps, scaleStep, scaleSteps,
                          angleLevels, scaleLevels, minimumScore);
  // The plain block match leaves angle, scale and score unwritten. The matcher is local, so its
  // templates are not kept for a next call.
  if (searchAngles || searchScales)
    return matcher.MatchWithRotationScale(reference, target, pointA, pointB, searchAngles, angle, searchScales, scale,
                                          score);
  return matcher.MatchBlock(reference, target, pointA, pointB);
}
