#pragma once
// Direct registration of two colour images of the same size: the translation (Tx, Ty) and rotation
// Alpha that carry image A onto image B with the smallest photometric difference, found by
// Levenberg-Marquardt over every pixel of the overlap (finite-difference Jacobian).
//
// A pixel (c, r) of A corresponds to (cos a c + sin a r + tx, -sin a c + cos a r + ty) in B; its
// residual is the sum over the three channels of |A - B|, B interpolated bilinearly. Positions
// that fall outside B contribute 0. The region keeps a tenth of the image free on every side and
// leaves out what the start translation moves out of B.
//
// The least-squares driver calls plain functions, so the residual function reaches the
// registration in progress through one process-wide reference: only one registration may run at
// a time. A registration object serves one registration; build a new one for the next.
#include <ostream>

#include "geometry/CtbMatrix33.h"
#include "image/CtbImage.h"

class CtbImageRegistration {
 public:
  // The images must outlive the object.
  CtbImageRegistration(const CtbImageT<CtbColor>& a, const CtbImageT<CtbColor>& b);
  virtual ~CtbImageRegistration() = default;

  // Fits the free parameters from the given start values. True when the fit ran; Tx, Ty, Alpha
  // and the average residual are then read from the object. False, without fitting and with the
  // start values kept, when the region holds 100 samples or fewer.
  bool Register(double tx, bool freeTx, double ty, bool freeTy, double alpha, bool freeAlpha);

  // The transform of a parameter vector (values of the free parameters in the order Tx, Ty,
  // Alpha); a parameter that is not free contributes 0, whatever value it was given.
  CtbMatrix33 BuildTransform(const double* parameters) const;
  // One residual per pixel of the region, row by row.
  void ComputeResiduals(const CtbMatrix33& transform, double* residuals) const;

  double GetTx() const { return m_tx; }
  double GetTy() const { return m_ty; }
  double GetAlpha() const { return m_alpha; }
  double GetAverageResidual() const { return m_averageResidual; }
  int GetSampleCount() const { return m_sampleCount; }
  // The region of A compared: columns [x0, x1), rows [y0, y1).
  int GetX0() const { return m_x0; }
  int GetX1() const { return m_x1; }
  int GetY0() const { return m_y0; }
  int GetY1() const { return m_y1; }

  // A stream receiving the parameters and residuals of every evaluation; null (the default) for
  // none.
  void SetTrace(std::ostream* trace) { m_trace = trace; }
  std::ostream* GetTrace() const { return m_trace; }

 private:
  void ComputeRegion(double tx, double ty);
  // B at a real position inside it, one channel, bilinear in double precision.
  double SampleB(double x, double y, int channel) const;

  // Relative parameter tolerance handed to the least-squares driver.
  const double m_tolerance = 0.001;
  // Driver's print interval: -1 keeps it silent.
  const int m_traceLevel = -1;

  double m_tx = 0, m_ty = 0, m_alpha = 0;
  // 1.0 for the parameters being fitted, 0.0 for the others: the transform multiplies by them.
  double m_freeTx = 0, m_freeTy = 0, m_freeAlpha = 0;
  double m_averageResidual = 0;
  // Index of each free parameter in the driver's vector.
  int m_txIndex = 0, m_tyIndex = 0, m_alphaIndex = 0;
  int m_x0 = 0, m_x1 = 0, m_y0 = 0, m_y1 = 0, m_sampleCount = 0;
  std::ostream* m_trace = nullptr;
  const CtbImageT<CtbColor>& m_a;
  const CtbImageT<CtbColor>& m_b;
};

// The driver's callbacks. The residual function evaluates the registration in progress.
int RegistrationResidual(int m, int n, const double* parameters, double* residuals);
// Writes "Average residual: " and the root mean square of the residuals to the standard output.
int PrintAverageResidual(int m, int n, const double* parameters, const double* residuals, const double* jacobian);
