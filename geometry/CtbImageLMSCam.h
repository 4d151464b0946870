#pragma once
// Least-median-of-squares fitting of a camera that only turned between two shots: two pairs per
// sample give the rotation exactly (the first ray of the second image is met exactly, the plane of
// the two rays as nearly as possible). Both shots share the reference camera's focal length,
// aspect, principal point and distortion; the first shot is taken to have no rotation, so the
// result's rotation is the turn from the first shot to the second. The automatic stitching fits
// one to the corner pairs of every candidate pair of shots and turns it into a homography.
#include "geometry/CtbDisto1Camera.h"
#include "geometry/CtbImageLMSGeneric.h"

class CtbImageLMSCam : public CtbImageLMSGeneric<CtbDisto1Camera> {
 public:
  // 1000 samples, threshold 9, divisor 2, identity cameras.
  CtbImageLMSCam();
  // Divisor 2; every camera starts as a copy of `reference`.
  CtbImageLMSCam(int sampleCount, int threshold, const CtbDisto1Camera& reference);

  // The ray of `in` through the camera's intrinsics (distortion removed), turned by the camera's
  // rotation and projected back (distortion applied). Always true.
  bool Transform(const CtbVect2<double>& in, CtbVect2<double>& out, bool useResult) const override;
  // The rotation that carries the rays of the two first-image points onto those of the two
  // second-image points; the working camera is the reference with that rotation and no
  // translation. Always true.
  bool Solve(std::span<const CtbVect2<double>> first, std::span<const CtbVect2<double>> second,
             bool final) override;
  CtbDisto1Camera GetResult() const override { return result_; }

  const CtbDisto1Camera& GetWorking() const { return working_; }

 protected:
  std::unique_ptr<CtbImageLMSGeneric<CtbDisto1Camera>> CopyForScoring() const override {
    return std::make_unique<CtbImageLMSCam>(*this);
  }

 private:
  CtbDisto1Camera result_;     // the winning sample's camera; the reference until a fit succeeds
  CtbDisto1Camera working_;    // the camera of the sample being scored
  CtbDisto1Camera reference_;  // intrinsics and distortion shared by every model
};

// The fit of exactly two pairs against one reference camera, made many times over: what a
// CtbImageLMSCam's Fit of the two pairs gives (its one sample, solved and scored), with the
// homography HomographyBetweenCameras(reference, result) of the fitted camera. The rays and frames
// of each side's two points are made once per side, and what depends on the reference alone once,
// so each proposal costs one rotation, the transfer of the two first points and one homography; the
// arithmetic of each is that of the fitter's, so every proposal is the same to the bit.
class TwoPairTurnFitter {
 public:
  explicit TwoPairTurnFitter(const CtbDisto1Camera& reference);

  // Two points of one shot with what the fit makes of them.
  struct Side {
    CtbVect2<double> points[2];
    CtbVect3<double> rays[2];  // through the fitted camera's intrinsics (the transfer's rays)
    CtbMatrix33 frame;         // of the reference rays; the first side's transposed
  };
  Side FirstSide(const CtbVect2<double>& p0, const CtbVect2<double>& p1) const;
  Side SecondSide(const CtbVect2<double>& q0, const CtbVect2<double>& q1) const;

  // False where the fit of the pairs (first.points[k], second.points[k]) fails; otherwise h is the
  // homography from the reference camera to the fitted one.
  bool Propose(const Side& first, const Side& second, CtbMatrix33& h) const;

 private:
  CtbDisto1Camera reference_;
  CtbDisto1Camera shape_;  // the fitted cameras' intrinsics and distortion, not turned
  CtbVect2<double> principal_;
  double focal_, aspect_, distortion_;
  CtbMatrix33 referenceTurn_;     // the linear part of the reference's inverse extrinsic
  CtbMatrix33 fittedIntrinsic_;   // the fitted cameras' intrinsic matrix
  CtbMatrix33 referenceInverse_;  // the inverse of the reference's intrinsic matrix
};
