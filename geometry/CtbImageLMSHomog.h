#pragma once
// Least-median-of-squares fitting of a plane homography: four pairs per sample, each solved in
// closed form as the unique homography with h33 = 1 that carries the four points of the first
// image exactly onto those of the second. Pair registration refits with it at every pyramid level,
// and the plane warper calls Solve directly on four image corners.
#include "geometry/CtbImageLMSGeneric.h"
#include "geometry/CtbMatrix33.h"

class CtbImageLMSHomog : public CtbImageLMSGeneric<CtbMatrix33> {
 public:
  // 1000 samples, threshold 9, divisor 2.
  CtbImageLMSHomog();
  CtbImageLMSHomog(int sampleCount, int threshold, int medianDivisor);

  // (h11 x + h12 y + h13, h21 x + h22 y + h23) / (h31 x + h32 y + h33); false when that divisor is
  // 0 or not a number.
  bool Transform(const CtbVect2<double>& in, CtbVect2<double>& out, bool useResult) const override;
  // Fails, leaving the working homography the identity, when the source quadrilateral has three
  // points on a line (a product of two of its triangle areas below 1e-10) or the solution has no
  // finite normalisation (its h33 before normalising below 1e-10 in size).
  bool Solve(std::span<const CtbVect2<double>> first, std::span<const CtbVect2<double>> second,
             bool final) override;
  CtbMatrix33 GetResult() const override { return result_; }

  const CtbMatrix33& GetWorking() const { return working_; }

 protected:
  std::unique_ptr<CtbImageLMSGeneric<CtbMatrix33>> CopyForScoring() const override {
    return std::make_unique<CtbImageLMSHomog>(*this);
  }

 private:
  CtbMatrix33 working_;  // the model of the sample being scored
  CtbMatrix33 result_;   // the winning sample's model; the identity until a fit succeeds
};
