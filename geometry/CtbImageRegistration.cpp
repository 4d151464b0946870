#include "geometry/CtbImageRegistration.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "mth/miniMinpack.h"

namespace {

// The registration whose residuals the driver is asking for. Set for the length of one Register
// call only.
CtbImageRegistration* g_registrationInProgress = nullptr;

// Regions of this many samples or fewer are too small to constrain three parameters reliably.
constexpr int64_t kMinimumSamples = 100;
// Share of the image kept free on every side of the region.
constexpr double kBorderShare = 0.1;

// Makes a registration the one in progress for a scope, and puts the previous one back after.
class RegistrationInProgress {
 public:
  explicit RegistrationInProgress(CtbImageRegistration* registration) : m_previous(g_registrationInProgress) {
    g_registrationInProgress = registration;
  }
  ~RegistrationInProgress() { g_registrationInProgress = m_previous; }
  RegistrationInProgress(const RegistrationInProgress&) = delete;
  RegistrationInProgress& operator=(const RegistrationInProgress&) = delete;

 private:
  CtbImageRegistration* m_previous;
};

double Channel(const CtbColor& p, int channel) { return channel == 0 ? p.blue : channel == 1 ? p.green : p.red; }

}  // namespace

CtbImageRegistration::CtbImageRegistration(const CtbImageT<CtbColor>& a, const CtbImageT<CtbColor>& b)
    : m_a(a), m_b(b) {}

void CtbImageRegistration::ComputeRegion(double tx, double ty) {
  // In double precision throughout, so that any start value (huge, not a number) leaves an empty
  // region rather than overflowing a conversion.
  const double W = m_a.GetWidth(), H = m_a.GetHeight();
  const double x0 = std::trunc(kBorderShare * W + std::max(0.0, std::trunc(-tx)));
  const double x1 = std::trunc(std::min(W, W - std::trunc(tx)) - kBorderShare * W);
  const double y0 = std::trunc(kBorderShare * H + std::max(0.0, std::trunc(-ty)));
  const double y1 = std::trunc(std::min(H, H - std::trunc(ty)) - kBorderShare * H);
  m_x0 = m_x1 = m_y0 = m_y1 = 0;
  m_sampleCount = 0;
  if (!std::isfinite(tx) || !std::isfinite(ty) || !(x1 > x0 && y1 > y0)) return;
  const int64_t samples = int64_t(x1 - x0) * int64_t(y1 - y0);
  if (samples > INT_MAX) return;
  m_x0 = int(x0);
  m_x1 = int(x1);
  m_y0 = int(y0);
  m_y1 = int(y1);
  m_sampleCount = int(samples);
}

bool CtbImageRegistration::Register(double tx, bool freeTx, double ty, bool freeTy, double alpha, bool freeAlpha) {
  RegistrationInProgress inProgress(this);

  std::vector<double> parameters;
  m_freeTx = m_freeTy = m_freeAlpha = 0.0;
  if (freeTx) {
    m_txIndex = int(parameters.size());
    parameters.push_back(tx);
    m_freeTx = 1.0;
  }
  if (freeTy) {
    m_tyIndex = int(parameters.size());
    parameters.push_back(ty);
    m_freeTy = 1.0;
  }
  if (freeAlpha) {
    m_alphaIndex = int(parameters.size());
    parameters.push_back(alpha);
    m_freeAlpha = 1.0;
  }
  m_tx = tx;
  m_ty = ty;
  m_alpha = alpha;

  ComputeRegion(tx, ty);
  if (m_sampleCount <= kMinimumSamples) return false;

  std::vector<double> residuals(static_cast<size_t>(m_sampleCount));
  const int n = int(parameters.size());
  if (miniMinpackSolveF(m_sampleCount, n, parameters.data(), nullptr, residuals.data(), nullptr,
                        RegistrationResidual, nullptr, PrintAverageResidual, m_tolerance, m_traceLevel) == 0)
    return false;

  if (freeTx) m_tx = parameters[m_txIndex];
  if (freeTy) m_ty = parameters[m_tyIndex];
  if (freeAlpha) m_alpha = parameters[m_alphaIndex];
  if (m_trace) *m_trace << "Tx = " << m_tx << "\nTy = " << m_ty << "\nAlpha = " << m_alpha << "\n";

  double sum = 0;
  for (double r : residuals) sum += r;
  m_averageResidual = sum / m_sampleCount;
  return true;
}

CtbMatrix33 CtbImageRegistration::BuildTransform(const double* parameters) const {
  const double tx = m_freeTx != 0.0 ? m_freeTx * parameters[m_txIndex] : 0.0;
  const double ty = m_freeTy != 0.0 ? m_freeTy * parameters[m_tyIndex] : 0.0;
  const double a = m_freeAlpha != 0.0 ? m_freeAlpha * parameters[m_alphaIndex] : 0.0;
  const double c = std::cos(a), s = std::sin(a);
  return CtbMatrix33(c, s, tx, -s, c, ty, 0, 0, 1);
}

double CtbImageRegistration::SampleB(double x, double y, int channel) const {
  const int xi = int(std::floor(x)), yi = int(std::floor(y));
  const double fx = x - xi, fy = y - yi;
  // A neighbour of weight 0 is not read: on the last column or row it does not exist.
  const CtbColor* row0 = m_b.Row(yi);
  double top = Channel(row0[xi], channel) * (1 - fx);
  if (fx != 0) top += Channel(row0[xi + 1], channel) * fx;
  if (fy == 0) return top;
  const CtbColor* row1 = m_b.Row(yi + 1);
  double bottom = Channel(row1[xi], channel) * (1 - fx);
  if (fx != 0) bottom += Channel(row1[xi + 1], channel) * fx;
  return top * (1 - fy) + bottom * fy;
}

void CtbImageRegistration::ComputeResiduals(const CtbMatrix33& t, double* residuals) const {
  std::fill(residuals, residuals + m_sampleCount, 0.0);
  // B's own size bounds the positions read, so images of different sizes are never read outside.
  const double maxX = m_b.GetWidth() - 1, maxY = m_b.GetHeight() - 1;
  double* out = residuals;
  double sum = 0;
  for (int r = m_y0; r < m_y1; ++r) {
    const CtbColor* rowA = m_a.Row(r);
    for (int c = m_x0; c < m_x1; ++c, ++out) {
      const double x = t.m[0] * c + t.m[1] * r + t.m[2];
      const double y = t.m[3] * c + t.m[4] * r + t.m[5];
      if (!(x >= 0 && x <= maxX && y >= 0 && y <= maxY)) continue;
      double residual = 0;
      for (int k = 0; k < 3; ++k) residual += std::fabs(Channel(rowA[c], k) - SampleB(x, y, k));
      *out = residual;
      sum += residual;
    }
  }
  if (m_trace) *m_trace << "oneRes[" << m_sampleCount << "] : " << sum / m_sampleCount << "\n";
}

int RegistrationResidual(int m, int n, const double* parameters, double* residuals) {
  const CtbImageRegistration* registration = g_registrationInProgress;
  if (registration == nullptr) {
    std::fill(residuals, residuals + m, 0.0);
    return 0;
  }
  registration->ComputeResiduals(registration->BuildTransform(parameters), residuals);
  if (std::ostream* trace = registration->GetTrace()) {
    double sum = 0;
    for (int i = 0; i < m; ++i) sum += residuals[i];
    for (int j = 0; j < n; ++j) *trace << parameters[j] << " ";
    *trace << "oneRes = " << sum << "\n";
  }
  return 0;
}

int PrintAverageResidual(int m, int, const double*, const double* residuals, const double*) {
  double sumsq = 0;
  for (int i = 0; i < m; ++i) sumsq += residuals[i] * residuals[i];
  std::printf("Average residual: %g\n", m > 0 ? std::sqrt(sumsq / m) : 0.0);
  return 0;
}
