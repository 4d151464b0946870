// The least-squares driver fitting models with known parameters, its covariance against the
// closed form of linear regression, weights, monitors and nested fits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "mth/CrtRandom.h"
#include "mth/mini.h"
#include "mth/miniMinpack.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Samples of y = a exp(b t) that the plain callback functions below read.
struct ExponentialData {
  std::vector<double> t, y;
};
ExponentialData* exponentialData = nullptr;
int residualCalls = 0;

constexpr double kTrueA = 2.0;
constexpr double kTrueB = -0.7;

ExponentialData MakeExponential(int count, double noise) {
  ExponentialData d;
  CrtSrand(42);
  for (int i = 0; i < count; ++i) {
    double t = 3.0 * i / (count - 1);
    d.t.push_back(t);
    d.y.push_back(kTrueA * std::exp(kTrueB * t) + (noise > 0 ? miniGaussianRandom(0.0, noise) : 0.0));
  }
  return d;
}

int ExponentialResidual(int m, int, const double* x, double* fvec) {
  ++residualCalls;
  for (int i = 0; i < m; ++i) fvec[i] = x[0] * std::exp(x[1] * exponentialData->t[i]) - exponentialData->y[i];
  return 0;
}

double ExponentialDerivative(const double* x, int i, int j) {
  double e = std::exp(x[1] * exponentialData->t[i]);
  return j == 0 ? e : x[0] * exponentialData->t[i] * e;
}

int ExponentialJacobianColumns(int m, int n, const double* x, double* fjac) {
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < m; ++i) fjac[j * m + i] = ExponentialDerivative(x, i, j);
  return 0;
}

int ExponentialJacobianRows(int m, int n, const double* x, double* fjac) {
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) fjac[i * n + j] = ExponentialDerivative(x, i, j);
  return 0;
}

enum class JacobianKind { kDifferences, kColumns, kRows };

// One fit of the current exponential data from (1, 0) with the asked Jacobian.
int FitExponential(JacobianKind kind, double* x, const double* weights = nullptr, double* fvec = nullptr,
                   double* covariance = nullptr, miniMonitorFunction monitor = nullptr, int nprint = 0) {
  x[0] = 1.0;
  x[1] = 0.0;
  const int m = static_cast<int>(exponentialData->t.size());
  switch (kind) {
    case JacobianKind::kDifferences:
      return miniMinpackSolveF(m, 2, x, weights, fvec, covariance, ExponentialResidual, nullptr, monitor, 0.0,
                               nprint);
    case JacobianKind::kColumns:
      return miniMinpackSolveF(m, 2, x, weights, fvec, covariance, ExponentialResidual,
                               ExponentialJacobianColumns, monitor, 0.0, nprint);
    case JacobianKind::kRows:
      return miniMinpackSolveC(m, 2, x, weights, fvec, covariance, ExponentialResidual, ExponentialJacobianRows,
                               monitor, 0.0, nprint);
  }
  return 0;
}

class ExponentialFit : public testing::TestWithParam<JacobianKind> {
 protected:
  void Use(ExponentialData data) {
    data_ = std::move(data);
    exponentialData = &data_;
  }
  void TearDown() override { exponentialData = nullptr; }
  ExponentialData data_;
};

}  // namespace

TEST_P(ExponentialFit, ExactDataGivesTheExactParametersSilently) {
  Use(MakeExponential(20, 0.0));
  double x[2];
  CaptureStdout();
  EXPECT_EQ(FitExponential(GetParam(), x), 1);
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_NEAR(x[0], kTrueA, 1e-9);
  EXPECT_NEAR(x[1], kTrueB, 1e-9);
}

TEST_P(ExponentialFit, NoisyDataGivesTheTrueParametersWithinTheirCovariance) {
  Use(MakeExponential(60, 0.01));
  double x[2], covariance[4], reference[2];
  EXPECT_EQ(FitExponential(GetParam(), x, nullptr, nullptr, covariance), 1);
  EXPECT_EQ(FitExponential(JacobianKind::kColumns, reference), 1);
  // Every Jacobian reaches the same minimum.
  EXPECT_NEAR(x[0], reference[0], 1e-6);
  EXPECT_NEAR(x[1], reference[1], 1e-6);
  // The standard deviations of a, b are a few thousandths here; the estimate lies within three.
  const double sigmaA = std::sqrt(covariance[0]);
  const double sigmaB = std::sqrt(covariance[3]);
  EXPECT_GT(sigmaA, 1e-4);
  EXPECT_LT(sigmaA, 0.02);
  EXPECT_NEAR(x[0], kTrueA, 3 * sigmaA);
  EXPECT_NEAR(x[1], kTrueB, 3 * sigmaB);
  EXPECT_DOUBLE_EQ(covariance[1], covariance[2]);
}

TEST_P(ExponentialFit, WeightsScaleTheResidualsButNotTheSolution) {
  Use(MakeExponential(30, 0.05));
  const int m = 30;
  double x[2], weighted[2];
  std::vector<double> fvec(m), weightedFvec(m), twos(m, 2.0);
  EXPECT_EQ(FitExponential(GetParam(), x, nullptr, fvec.data()), 1);
  EXPECT_EQ(FitExponential(GetParam(), weighted, twos.data(), weightedFvec.data()), 1);
  EXPECT_NEAR(weighted[0], x[0], 1e-7);
  EXPECT_NEAR(weighted[1], x[1], 1e-7);
  std::vector<double> unweighted(m);
  ExponentialResidual(m, 2, weighted, unweighted.data());
  for (int i = 0; i < m; ++i) {
    EXPECT_DOUBLE_EQ(weightedFvec[i], 2.0 * unweighted[i]);
    EXPECT_NEAR(weightedFvec[i], 2.0 * fvec[i], 1e-6);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryJacobian, ExponentialFit,
                         testing::Values(JacobianKind::kDifferences, JacobianKind::kColumns, JacobianKind::kRows));

TEST(MiniMinpackSolve, TooFewResidualsOrNoResidualFunctionFailAtOnce) {
  residualCalls = 0;
  double x[3] = {1, 2, 3};
  EXPECT_EQ(miniMinpackSolveF(2, 3, x, nullptr, nullptr, nullptr, ExponentialResidual, nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(miniMinpackSolveF(5, 3, x, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(residualCalls, 0);
  EXPECT_EQ(x[0], 1);
}

namespace {

int monitorCalls = 0;
std::vector<double> firstMonitorJacobian;
bool monitorSawJacobian = false;

int RecordingMonitor(int m, int n, const double*, const double*, const double* fjac) {
  if (monitorCalls++ == 0 && fjac) firstMonitorJacobian.assign(fjac, fjac + m * n);
  monitorSawJacobian = fjac != nullptr;
  return -1;  // ignored: a negative answer must not stop the fit
}

int CountLines(const std::string& text, const std::string& start) {
  int count = 0;
  for (std::size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1))
    if (at == 0 || text[at - 1] == '\n') ++count;
  return count;
}

}  // namespace

TEST(MiniMinpackSolve, DefaultMonitorPrintsEachIterationAndTheEnd) {
  ExponentialData data = MakeExponential(20, 0.0);
  exponentialData = &data;
  double x[2];
  monitorCalls = 0;
  EXPECT_EQ(FitExponential(JacobianKind::kDifferences, x, nullptr, nullptr, nullptr, RecordingMonitor, 1), 1);
  EXPECT_NEAR(x[0], kTrueA, 1e-9);  // the monitor's -1 did not stop the fit
  EXPECT_FALSE(monitorSawJacobian);
  const int calls = monitorCalls;
  EXPECT_GE(calls, 3);

  CaptureStdout();
  EXPECT_EQ(FitExponential(JacobianKind::kDifferences, x, nullptr, nullptr, nullptr, nullptr, 1), 1);
  std::string printed = GetCapturedStdout();
  EXPECT_EQ(CountLines(printed, "Solution: "), calls);
  EXPECT_EQ(CountLines(printed, " Sumsq: "), calls);
  EXPECT_EQ(printed.substr(0, 15), "Solution: 1 0 \n");

  CaptureStdout();
  EXPECT_EQ(FitExponential(JacobianKind::kRows, x, nullptr, nullptr, nullptr, nullptr, 1), 1);
  printed = GetCapturedStdout();
  EXPECT_GE(CountLines(printed, "*Solution: "), 2);
  EXPECT_EQ(CountLines(printed, " Gradient: "), CountLines(printed, "*Solution: "));
  EXPECT_EQ(printed.substr(0, 49), "*Solution:  1.00000e+00  0.00000e+00 \n Gradient: ");
  exponentialData = nullptr;
}

TEST(MiniMinpackSolve, MonitorGetsTheJacobianInTheCallersOrder) {
  ExponentialData data = MakeExponential(5, 0.0);
  exponentialData = &data;
  const double start[2] = {1.0, 0.0};
  for (JacobianKind kind : {JacobianKind::kColumns, JacobianKind::kRows}) {
    monitorCalls = 0;
    double x[2];
    EXPECT_EQ(FitExponential(kind, x, nullptr, nullptr, nullptr, RecordingMonitor, 100), 1);
    EXPECT_EQ(monitorCalls, 2);  // iteration 1 and the end
    ASSERT_EQ(firstMonitorJacobian.size(), 10u);
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 2; ++j) {
        int at = kind == JacobianKind::kRows ? i * 2 + j : j * 5 + i;
        EXPECT_DOUBLE_EQ(firstMonitorJacobian[at], ExponentialDerivative(start, i, j)) << i << "," << j;
      }
  }
  exponentialData = nullptr;
}

namespace {

// An inner fit run from inside the outer residual function: the line y = 3 - 2 t through exact
// points, with a row-order Jacobian, while the outer fit uses finite differences.
int innerFits = 0;
int innerFailures = 0;

int LineResidual(int m, int, const double* x, double* fvec) {
  for (int i = 0; i < m; ++i) fvec[i] = x[0] + x[1] * i - (3.0 - 2.0 * i);
  return 0;
}

int LineJacobianRows(int m, int, const double*, double* fjac) {
  for (int i = 0; i < m; ++i) {
    fjac[i * 2] = 1.0;
    fjac[i * 2 + 1] = i;
  }
  return 0;
}

int NestingResidual(int m, int n, const double* x, double* fvec) {
  double line[2] = {0, 0};
  ++innerFits;
  if (miniMinpackSolveC(4, 2, line, nullptr, nullptr, nullptr, LineResidual, LineJacobianRows, nullptr, 0, 0) != 1 ||
      std::fabs(line[0] - 3.0) > 1e-9 || std::fabs(line[1] + 2.0) > 1e-9)
    ++innerFailures;
  return ExponentialResidual(m, n, x, fvec);
}

}  // namespace

TEST(MiniMinpackSolve, ResidualFunctionMayRunItsOwnFit) {
  ExponentialData data = MakeExponential(15, 0.0);
  exponentialData = &data;
  innerFits = innerFailures = 0;
  double x[2] = {1.0, 0.0};
  EXPECT_EQ(miniMinpackSolveF(15, 2, x, nullptr, nullptr, nullptr, NestingResidual, nullptr, nullptr, 0, 0), 1);
  EXPECT_NEAR(x[0], kTrueA, 1e-9);
  EXPECT_NEAR(x[1], kTrueB, 1e-9);
  EXPECT_GT(innerFits, 5);
  EXPECT_EQ(innerFailures, 0);
  exponentialData = nullptr;
}

namespace {

// y = a + b t with noise: linear regression, whose covariance has a closed form.
std::vector<double> lineT, lineY;

int LinearResidual(int m, int, const double* x, double* fvec) {
  for (int i = 0; i < m; ++i) fvec[i] = x[0] + x[1] * lineT[i] - lineY[i];
  return 0;
}

int LinearJacobianColumns(int m, int, const double*, double* fjac) {
  for (int i = 0; i < m; ++i) {
    fjac[i] = 1.0;
    fjac[m + i] = lineT[i];
  }
  return 0;
}

}  // namespace

TEST(MiniMinpackSolve, CovarianceOfALinearFitIsTheClosedForm) {
  const int m = 12;
  lineT.clear();
  lineY.clear();
  CrtSrand(42);
  for (int i = 0; i < m; ++i) {
    lineT.push_back(0.5 * i - 1.0);
    lineY.push_back(1.5 + 0.8 * lineT.back() + miniGaussianRandom(0.0, 0.1));
  }
  // Closed form: x = (X^T X)^-1 X^T y, covariance = (X^T X)^-1 RSS / (m - 2).
  double st = 0, stt = 0, sy = 0, sty = 0;
  for (int i = 0; i < m; ++i) {
    st += lineT[i];
    stt += lineT[i] * lineT[i];
    sy += lineY[i];
    sty += lineT[i] * lineY[i];
  }
  const double det = m * stt - st * st;
  const double b = (m * sty - st * sy) / det;
  const double a = (sy - b * st) / m;
  double rss = 0;
  for (int i = 0; i < m; ++i) rss += std::pow(a + b * lineT[i] - lineY[i], 2);
  const double scale = rss / (m - 2) / det;
  const double expected[4] = {stt * scale, -st * scale, -st * scale, m * scale};

  for (miniJacobianFunction jacobian : {miniJacobianFunction(nullptr), miniJacobianFunction(LinearJacobianColumns)}) {
    double x[2] = {0, 0};
    double covariance[4];
    EXPECT_EQ(miniMinpackSolveF(m, 2, x, nullptr, nullptr, covariance, LinearResidual, jacobian, nullptr, 0, 0), 1);
    EXPECT_NEAR(x[0], a, 1e-9);
    EXPECT_NEAR(x[1], b, 1e-9);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(covariance[k], expected[k], 1e-6 * std::fabs(expected[0])) << k;
  }

  // With as many residuals as parameters the scale divides by zero.
  double x[2] = {0, 0};
  double covariance[4];
  EXPECT_EQ(miniMinpackSolveF(2, 2, x, nullptr, nullptr, covariance, LinearResidual, nullptr, nullptr, 0, 0), 1);
  for (double c : covariance) EXPECT_FALSE(std::isfinite(c));
}

TEST(MiniSupport, CovarianceFromATriangularFactor) {
  // R = {2, 1; 0, 3}: R^T R = {4, 2; 2, 10}, its inverse {10, -2; -2, 4} / 36, scaled by 6 / (5 - 2).
  const double R[4] = {2, 1, 0, 3};
  double out[4];
  EXPECT_EQ(miniCovarianceFromR(2, R, 5, 6.0, out), 1);
  const double expected[4] = {20.0 / 36, -4.0 / 36, -4.0 / 36, 8.0 / 36};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(out[k], expected[k], 1e-15);

  // A pivot that exchanges the parameters exchanges the covariance's rows and columns.
  const int swap[2] = {2, 1};
  EXPECT_EQ(miniCovarianceFromPivotedR(2, R, swap, 5, 6.0, out), 1);
  const double swapped[4] = {8.0 / 36, -4.0 / 36, -4.0 / 36, 20.0 / 36};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(out[k], swapped[k], 1e-15);
}

TEST(MiniSupport, DotGradientAndTranspose) {
  const double a[3] = {1, 2, 3}, b[3] = {4, -5, 6};
  EXPECT_EQ(miniDot(a, b, 3), 12.0);

  // Column-order 3 x 2 Jacobian {1, 0; 2, 1; 0, 3} with leading dimension 4.
  const double fjac[8] = {1, 2, 0, 99, 0, 1, 3, 99};
  double gradient[2];
  miniGradient(3, 2, a, fjac, 4, gradient);
  EXPECT_EQ(gradient[0], 10.0);  // 2 (1 + 4 + 0)
  EXPECT_EQ(gradient[1], 22.0);  // 2 (0 + 2 + 9)

  double m[6] = {1, 2, 3, 4, 5, 6};  // 2 x 3 in row order
  double out[6];
  miniTranspose(m, out, 2, 3);
  EXPECT_EQ(std::vector<double>(out, out + 6), (std::vector<double>{1, 4, 2, 5, 3, 6}));
  miniTranspose(m, m, 2, 3);
  EXPECT_EQ(std::vector<double>(m, m + 6), (std::vector<double>{1, 4, 2, 5, 3, 6}));
  miniTranspose(m, m, 3, 2);
  EXPECT_EQ(std::vector<double>(m, m + 6), (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

namespace {

// Noisy points on the circle of centre (1, -2) and radius 3; parameters (cx, cy, r).
std::vector<double> circleX, circleY;

int CircleResidual(int m, int, const double* p, double* fvec) {
  for (int i = 0; i < m; ++i) fvec[i] = std::hypot(circleX[i] - p[0], circleY[i] - p[1]) - p[2];
  return 0;
}

int CircleJacobianColumns(int m, int, const double* p, double* fjac) {
  for (int i = 0; i < m; ++i) {
    double d = std::hypot(circleX[i] - p[0], circleY[i] - p[1]);
    fjac[i] = -(circleX[i] - p[0]) / d;
    fjac[m + i] = -(circleY[i] - p[1]) / d;
    fjac[2 * m + i] = -1.0;
  }
  return 0;
}

}  // namespace

TEST(MiniMinpackSolve, FitsANoisyCircleWithEitherJacobian) {
  const int m = 40;
  circleX.clear();
  circleY.clear();
  CrtSrand(42);
  for (int i = 0; i < m; ++i) {
    double angle = miniUniformRandom(0.0, 2 * M_PI);
    double radius = 3.0 + miniGaussianRandom(0.0, 0.01);
    circleX.push_back(1.0 + radius * std::cos(angle));
    circleY.push_back(-2.0 + radius * std::sin(angle));
  }
  for (miniJacobianFunction jacobian : {miniJacobianFunction(nullptr), miniJacobianFunction(CircleJacobianColumns)}) {
    double p[3] = {0.0, 0.0, 1.0};
    EXPECT_EQ(miniMinpackSolveF(m, 3, p, nullptr, nullptr, nullptr, CircleResidual, jacobian, nullptr, 0.0, 0), 1);
    EXPECT_NEAR(p[0], 1.0, 0.01);
    EXPECT_NEAR(p[1], -2.0, 0.01);
    EXPECT_NEAR(p[2], 3.0, 0.01);
  }
}

namespace {

int batchCalls = 0;
int batchPoints = 0;

// Each point in turn, as the batch contract asks; counts what it was handed.
int ExponentialBatch(int m, int n, int count, const double* const* points, double* const* fvecs) {
  ++batchCalls;
  batchPoints += count;
  for (int k = 0; k < count; ++k) ExponentialResidual(m, n, points[k], fvecs[k]);
  return 0;
}

}  // namespace

// The difference columns of each Jacobian handed over at once give exactly the solve that evaluates
// them one at a time: the same points evaluated, the same parameters and residuals to the bit.
TEST(MiniMinpackSolve, DifferenceColumnsAtOnceGiveTheSolveOfOneAtATime) {
  ExponentialData data = MakeExponential(40, 0.02);
  exponentialData = &data;
  const int m = 40;
  std::vector<double> twos(m, 2.0);
  for (const double* weights : {static_cast<const double*>(nullptr), static_cast<const double*>(twos.data())}) {
    double alone[2] = {1.0, 0.0}, atOnce[2] = {1.0, 0.0};
    std::vector<double> aloneFvec(m), atOnceFvec(m);
    residualCalls = 0;
    ASSERT_EQ(miniMinpackSolveF(m, 2, alone, weights, aloneFvec.data(), nullptr, ExponentialResidual, nullptr,
                                nullptr, 0.0, 0),
              1);
    const int aloneCalls = residualCalls;
    residualCalls = 0;
    batchCalls = batchPoints = 0;
    ASSERT_EQ(miniMinpackSolveBatched(m, 2, atOnce, weights, atOnceFvec.data(), nullptr, ExponentialResidual,
                                      ExponentialBatch, nullptr, 0.0, 0),
              1);
    EXPECT_GT(batchCalls, 0);
    EXPECT_EQ(batchPoints, 2 * batchCalls);
    EXPECT_EQ(residualCalls, aloneCalls);
    EXPECT_EQ(std::memcmp(alone, atOnce, sizeof alone), 0);
    EXPECT_EQ(std::memcmp(aloneFvec.data(), atOnceFvec.data(), sizeof(double) * size_t(m)), 0);
  }
  exponentialData = nullptr;
}

namespace {

// A residual function with state: every evaluation is logged, and the residuals move by a few units
// of the last place with the number of evaluations before them, so that a solve whose evaluations
// did not follow one another as asked would differ in its bits. A rewind drops what the log got
// from the last batch beyond its first `kept` points.
std::vector<std::vector<double>> evaluationLog;
size_t logBeforeBatch = 0;
int rewinds = 0;

int LoggedResidual(int m, int n, const double* x, double* fvec) {
  ExponentialResidual(m, n, x, fvec);
  const double drift = 1 + 0x1p-50 * double(evaluationLog.size() % 5);
  for (int i = 0; i < m; ++i) fvec[i] *= drift;
  evaluationLog.emplace_back(x, x + n);
  return 0;
}

int LoggedBatch(int m, int n, int count, const double* const* points, double* const* fvecs) {
  ++batchCalls;
  batchPoints += count;
  logBeforeBatch = evaluationLog.size();
  for (int k = 0; k < count; ++k) LoggedResidual(m, n, points[k], fvecs[k]);
  return 0;
}

int LoggedRewind(int kept) {
  ++rewinds;
  evaluationLog.resize(logBeforeBatch + size_t(kept));
  return 0;
}

}  // namespace

// Steps evaluated together with the difference columns at their points, the columns of a step not
// taken rewound: the solve of one evaluation at a time, to the bit, with the evaluations it leaves
// behind those of one at a time, in order, for a residual function whose results depend on them.
TEST(MiniMinpackSolve, StepsWithTheirColumnsGiveTheSolveOfOneAtATime) {
  ExponentialData data = MakeExponential(40, 0.02);
  exponentialData = &data;
  const int m = 40;
  std::vector<double> twos(m, 2.0);
  for (const double* weights : {static_cast<const double*>(nullptr), static_cast<const double*>(twos.data())})
    for (const double start : {1.0, 5.0}) {
      double alone[2] = {start, 0.0}, ahead[2] = {start, 0.0};
      std::vector<double> aloneFvec(m), aheadFvec(m);
      evaluationLog.clear();
      ASSERT_EQ(miniMinpackSolveF(m, 2, alone, weights, aloneFvec.data(), nullptr, LoggedResidual, nullptr, nullptr,
                                  0.0, 0),
                1);
      const std::vector<std::vector<double>> aloneLog = evaluationLog;
      evaluationLog.clear();
      batchCalls = batchPoints = rewinds = 0;
      ASSERT_EQ(miniMinpackSolveAhead(m, 2, ahead, weights, aheadFvec.data(), nullptr, LoggedResidual, LoggedBatch,
                                      LoggedRewind, nullptr, 0.0, 0),
                1);
      EXPECT_GT(batchCalls, 0);
      EXPECT_EQ(batchPoints, 3 * batchCalls);
      // At least the columns of the last step, at which the solve ended.
      EXPECT_GT(rewinds, 0);
      EXPECT_EQ(evaluationLog, aloneLog);
      EXPECT_EQ(std::memcmp(alone, ahead, sizeof alone), 0);
      EXPECT_EQ(std::memcmp(aloneFvec.data(), aheadFvec.data(), sizeof(double) * size_t(m)), 0);
    }
  exponentialData = nullptr;
}
