#pragma once
// Follows one point from a reference image into a target image by block matching (see
// PatchMatching.h): a template around the point is compared with every placement in a search box
// around a predicted position and refined to a fraction of a pixel. When the match scores poorly
// (normalised cross-correlation below a minimum) it can also search small rotations and scalings
// of the template, coarse to fine, keeping the resampled templates in a cache.
//
// Works on two 8-bit colour or two 8-bit grey images.
//
// Departures: the template cache belongs to one point of one reference image at one template
// size; a search for another point, image or size empties it first, where keying on rotation and
// scale alone would hand back another point's template. The rotation and scale refinement starts
// from the position of the plain match of the unrotated template.
#include <map>
#include <memory>
#include <utility>

#include "geometry/PatchMatching.h"

class CtbPatchMatcher {
 public:
  CtbPatchMatcher();
  CtbPatchMatcher(int disabled, int subPixelDivisions, int halfTop, int halfBottom, int halfRight, int halfLeft,
                  int extentTop, int extentBottom, int extentRight, int extentLeft, bool filter, double angleStep,
                  int angleSteps, double scaleStep, int scaleSteps, int angleLevels, int scaleLevels,
                  double minimumScore);
  ~CtbPatchMatcher();
  CtbPatchMatcher(const CtbPatchMatcher&) = delete;
  CtbPatchMatcher& operator=(const CtbPatchMatcher&) = delete;

  // pointB holds the prediction on entry and the match on success. A disabled matcher succeeds
  // without moving it. False for images that are not both 8-bit colour or both 8-bit grey, a
  // template that does not fit in the reference, or a search box smaller than the template.
  bool MatchBlock(const CtbImage& reference, const CtbImage& target, const float* pointA, float* pointB);

  // Matches the template rotated by `angle` and scaled by `scale` about pointA; when its score is
  // below the minimum and a search is asked for, searches nearby angles and scales too. angle,
  // scale, pointB and *score (when given) receive the best found.
  bool MatchWithRotationScale(const CtbImage& reference, const CtbImage& target, const float* pointA, float* pointB,
                              bool searchAngles, double& angle, bool searchScales, double& scale, float* score);
  // The same after replacing the sub-pixel divisions, half-sizes, extents and filter setting.
  bool MatchWithRotationScale(const CtbImage& reference, const CtbImage& target, const float* pointA, float* pointB,
                              bool searchAngles, double& angle, bool searchScales, double& scale,
                              int subPixelDivisions, int halfTop, int halfBottom, int halfRight, int halfLeft,
                              int extentTop, int extentBottom, int extentRight, int extentLeft, bool filter,
                              float* score);

  size_t GetCachedTemplateCount() const { return m_templates.size(); }
  const BlockMatchSettings& GetSettings() const { return m_settings; }

 private:
  // Where the resampled templates lie in the reference and the point's place inside them.
  struct TemplateFrame {
    int x0, y0, width, height;
    float point[2];
  };
  TemplateFrame FrameAround(const float* pointA) const;
  // Empties the cache unless it was made for this reference, point and template size; over
  // kMaxCachedTemplates entries it is emptied whatever it holds.
  void PrepareTemplateCache(const CtbImage& reference, const float* pointA);
  // The template for (angle, scale), from the cache or resampled and stored; null when the
  // reference's pixel type has no templates.
  const CtbImage* TemplateFor(const CtbImage& reference, const TemplateFrame& frame, const float* pointA,
                              double angle, double scale);
  // A block match of a template against the target with the given settings.
  bool MatchTemplate(const CtbImage& templ, const CtbImage& target, const float* templatePoint, float* pointB,
                     const BlockMatchSettings& settings, TargetChannels& reuse) const;
  float ScoreMatch(const CtbImage& templ, const TemplateFrame& frame, const CtbImage& target,
                   const float* pointB) const;
  // The coarse-to-fine search over angles and scales around the start match.
  bool RefineRotationScale(const CtbImage& reference, const CtbImage& target, const float* pointA, float* pointB,
                           const TemplateFrame& frame, bool searchAngles, double& angle, bool searchScales,
                           double& scale, float& score, TargetChannels& reuse);

  // Resampled templates by (angle, scale), for the reference, point and size noted below.
  std::map<std::pair<double, double>, std::unique_ptr<CtbImage>> m_templates;
  const CtbImage* m_cachedReference = nullptr;
  float m_cachedPoint[2] = {0, 0};
  int m_cachedHalfSizes[4] = {0, 0, 0, 0};

  int m_disabled = 0;
  BlockMatchSettings m_settings;
  double m_angleStep = 0.017;
  int m_angleSteps = 7;
  double m_scaleStep = 0.01;
  int m_scaleSteps = 5;
  int m_angleLevels = 4;
  int m_scaleLevels = 4;
  // Below this score the rotation and scale search runs. 1.0 by default: a search that was asked
  // for runs unless the first match is already perfect.
  double m_minimumScore = 1.0;
};

// Builds a matcher with every parameter, matches with rotation and scale when either search is
// asked for (score then receives the score) and with a plain block match otherwise.
bool MatchPatch(const CtbImage& reference, const CtbImage& target, const float* pointA, float* pointB,
                bool searchAngles, double& angle, bool searchScales, double& scale, int disabled,
                int subPixelDivisions, int halfTop, int halfBottom, int halfRight, int halfLeft, int extentTop,
                int extentBottom, int extentRight, int extentLeft, bool filter, double angleStep, int angleSteps,
                double scaleStep, int scaleSteps, int angleLevels, int scaleLevels, double minimumScore,
                float* score);
