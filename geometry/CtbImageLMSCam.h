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
