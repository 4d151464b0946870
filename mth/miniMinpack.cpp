#include "mth/miniMinpack.h"

#include <cminpack.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mth/mini.h"

namespace {

// Stopping parameters handed to MINPACK.
constexpr int kEvaluationsPerParameterWithJacobian = 100;
constexpr int kEvaluationsPerParameterByDifferences = 200;
constexpr double kStepBound = 100.0;     // MINPACK `factor`: initial step bound relative to |D x|
constexpr int kScaleInternally = 1;       // MINPACK `mode`: variables scaled from the Jacobian's columns
constexpr double kDifferenceStep = 0.0;   // MINPACK `epsfcn`: relative steps of sqrt(machine precision)
constexpr double kGradientTolerance = 0.0;

// The forward-difference columns of a batched solve: the point of the last residual evaluation (the
// solver takes its Jacobian there, one parameter stepped at a time), and the residuals of the stepped
// points once evaluated together.
struct DifferenceColumns {
  miniBatchResidualFunction batch = nullptr;
  // Set when every step is evaluated with the columns at its point (see miniMinpackSolveAhead).
  miniBatchRewindFunction rewind = nullptr;
  // Columns of that batch evaluated but not yet asked for: the evaluations a rewind drops.
  int foreseen = 0;
  std::vector<double> base;   // n; the last point evaluated
  bool baseKnown = false;
  std::vector<double> points;  // n x n: the stepped points, one after another
  std::vector<double> values;  // n x m: their weighted residuals
  bool ready = false;          // points and values hold the columns of `base`
  int next = 0;                // the column the solver asks for next
};

// What MINPACK's adapter needs for one solve. Each call of the driver builds its own and hands it to
// MINPACK as the user pointer, so nested fits never see each other's callbacks.
struct SolveContext {
  miniResidualFunction residual;
  miniJacobianFunction jacobian;
  miniMonitorFunction monitor;  // null: the default monitor, which always takes column order
  const double* weights;        // null: unweighted
  int rowOrder;
  double* rowOrderJacobian;     // m x n buffer in row order when rowOrder is set and a Jacobian is given
  DifferenceColumns* columns;   // null: every evaluation alone
};

void ComputeWeightedResiduals(const SolveContext& c, int m, int n, const double* x, double* fvec) {
  c.residual(m, n, x, fvec);
  if (c.weights)
    for (int i = 0; i < m; ++i) fvec[i] *= c.weights[i];
}

// The stepped points of the forward differences at `base` (n x n, one after another), each stepped
// as MINPACK's forward differences step it: h = sqrt(max(epsfcn, machine precision)) |x_j|, or that
// root when x_j is 0.
void SteppedPoints(int n, const double* base, std::vector<double>& points) {
  const std::size_t count = static_cast<std::size_t>(n);
  const double eps = std::sqrt(std::fmax(kDifferenceStep, dpmpar(1)));
  points.resize(count * count);
  for (std::size_t j = 0; j < count; ++j) {
    double* point = points.data() + j * count;
    std::memcpy(point, base, count * sizeof(double));
    const double temp = point[j];
    double h = eps * std::fabs(temp);
    if (h == 0.0) h = eps;
    point[j] = temp + h;
  }
}

// Drops the columns of the last step's batch that were not asked for: the evaluations since are
// then those the solver asked for, one after another.
void DropForeseenColumns(DifferenceColumns& d, int n) {
  if (d.foreseen > 0) d.rewind(n + 1 - d.foreseen);
  d.foreseen = 0;
}

void ComputeWeightedJacobian(const SolveContext& c, int m, int n, const double* x, double* fjac, int ldfjac) {
  if (c.rowOrder) {
    c.jacobian(m, n, x, c.rowOrderJacobian);
    miniTranspose(c.rowOrderJacobian, fjac, m, n);
  } else {
    c.jacobian(m, n, x, fjac);
  }
  if (c.weights)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < m; ++i) fjac[static_cast<std::size_t>(j) * ldfjac + i] *= c.weights[i];
}

void CallMonitor(const SolveContext& c, int m, int n, const double* x, const double* fvec, const double* fjac) {
  if (c.monitor == nullptr) {
    miniDefaultMonitor(m, n, x, fvec, fjac);
  } else if (fjac != nullptr && c.rowOrder) {
    miniTranspose(fjac, c.rowOrderJacobian, n, m);
    c.monitor(m, n, x, fvec, c.rowOrderJacobian);
  } else {
    c.monitor(m, n, x, fvec, fjac);
  }
}

// One Jacobian column of a batched solve, x being the point the solver asks for. The first column
// of a point evaluates every column's point at once, each stepped as MINPACK's forward differences
// step it (h = sqrt(max(epsfcn, machine precision)) |x_j|, or that root when x_j is 0); x is checked
// against the point foreseen, so that an unforeseen request is evaluated alone.
void ComputeDifferenceColumn(const SolveContext& c, int m, int n, const double* x, double* fvec) {
  DifferenceColumns& d = *c.columns;
  const std::size_t count = static_cast<std::size_t>(n);
  if (!d.ready && d.next == 0 && d.baseKnown) {
    SteppedPoints(n, d.base.data(), d.points);
    if (std::memcmp(x, d.points.data(), count * sizeof(double)) == 0) {
      d.values.resize(count * static_cast<std::size_t>(m));
      std::vector<const double*> points(count);
      std::vector<double*> values(count);
      for (std::size_t j = 0; j < count; ++j) {
        points[j] = d.points.data() + j * count;
        values[j] = d.values.data() + j * static_cast<std::size_t>(m);
      }
      d.batch(m, n, n, points.data(), values.data());
      if (c.weights)
        for (std::size_t j = 0; j < count; ++j)
          for (int i = 0; i < m; ++i) values[j][i] *= c.weights[i];
      d.ready = true;
    }
  }
  if (d.ready && d.next < n &&
      std::memcmp(x, d.points.data() + static_cast<std::size_t>(d.next) * count, count * sizeof(double)) == 0) {
    std::memcpy(fvec, d.values.data() + static_cast<std::size_t>(d.next) * static_cast<std::size_t>(m),
                static_cast<std::size_t>(m) * sizeof(double));
    if (d.foreseen > 0) --d.foreseen;
    if (++d.next == n) {
      d.ready = false;
      d.next = 0;
    }
    return;
  }
  if (d.rewind != nullptr) DropForeseenColumns(d, n);
  d.ready = false;
  d.next = 0;
  ComputeWeightedResiduals(c, m, n, x, fvec);
}

// A step of a solve that evaluates steps ahead: the step's point and the columns at it in one batch;
// the step's residuals go to the solver, the columns wait for it to ask for them.
void ComputeStepWithColumns(const SolveContext& c, int m, int n, const double* x, double* fvec) {
  DifferenceColumns& d = *c.columns;
  DropForeseenColumns(d, n);
  const std::size_t count = static_cast<std::size_t>(n);
  const std::size_t length = static_cast<std::size_t>(m);
  d.base.assign(x, x + n);
  d.baseKnown = true;
  SteppedPoints(n, x, d.points);
  d.values.resize(count * length);
  std::vector<const double*> points(count + 1);
  std::vector<double*> values(count + 1);
  points[0] = x;
  values[0] = fvec;
  for (std::size_t j = 0; j < count; ++j) {
    points[j + 1] = d.points.data() + j * count;
    values[j + 1] = d.values.data() + j * length;
  }
  d.batch(m, n, n + 1, points.data(), values.data());
  if (c.weights)
    for (std::size_t j = 0; j <= count; ++j)
      for (int i = 0; i < m; ++i) values[j][i] *= c.weights[i];
  d.ready = true;
  d.next = 0;
  d.foreseen = n;
}

// MINPACK's callbacks. Request 0 is the print hook; a negative answer would stop the solver, so the
// adapters answer 0 whatever the caller's functions return.
int DifferencesAdapter(void* p, int m, int n, const double* x, double* fvec, int request) {
  const SolveContext& c = *static_cast<const SolveContext*>(p);
  if (request == 0) {
    CallMonitor(c, m, n, x, fvec, nullptr);
  } else if (request == 2 && c.columns != nullptr) {
    ComputeDifferenceColumn(c, m, n, x, fvec);
  } else if (c.columns != nullptr && c.columns->rewind != nullptr) {
    ComputeStepWithColumns(c, m, n, x, fvec);
  } else {
    ComputeWeightedResiduals(c, m, n, x, fvec);
    if (c.columns != nullptr) {
      // The solver takes its next Jacobian at the point it evaluated last.
      c.columns->base.assign(x, x + n);
      c.columns->baseKnown = true;
      c.columns->ready = false;
      c.columns->next = 0;
    }
  }
  return 0;
}

int JacobianAdapter(void* p, int m, int n, const double* x, double* fvec, double* fjac, int ldfjac, int request) {
  const SolveContext& c = *static_cast<const SolveContext*>(p);
  if (request == 0)
    CallMonitor(c, m, n, x, fvec, fjac);
  else if (request == 1)
    ComputeWeightedResiduals(c, m, n, x, fvec);
  else
    ComputeWeightedJacobian(c, m, n, x, fjac, ldfjac);
  return 0;
}

// Arrays of one solve, released on every return path.
struct SolveArrays {
  double* ownResiduals = nullptr;
  double* jacobian = nullptr;
  double* rowOrderJacobian = nullptr;
  int* pivots = nullptr;
  double* work = nullptr;
  ~SolveArrays() {
    std::free(ownResiduals);
    std::free(jacobian);
    std::free(rowOrderJacobian);
    std::free(pivots);
    std::free(work);
  }
};

double* AllocateDoubles(std::size_t count) {
  return static_cast<double*>(std::malloc((count > 0 ? count : 1) * sizeof(double)));
}

// The covariance from MINPACK's output: R in the upper triangle of the column-order fjac (leading
// dimension m), the permutation in ipvt.
int ComputeCovariance(int m, int n, const double* fjac, const int* ipvt, double sumsq, double* covariance) {
  const std::size_t count = static_cast<std::size_t>(n);
  double* r = static_cast<double*>(std::calloc(count * count > 0 ? count * count : 1, sizeof(double)));
  if (r == nullptr) return 0;
  for (std::size_t i = 0; i < count; ++i)
    for (std::size_t j = i; j < count; ++j) r[i * count + j] = fjac[j * static_cast<std::size_t>(m) + i];
  int ok = miniCovarianceFromPivotedR(n, r, ipvt, m, sumsq, covariance);
  std::free(r);
  return ok;
}

}  // namespace

namespace {

int Solve(int m, int n, double* x, const double* weights, double* fvec, double* covariance,
          miniResidualFunction residual, miniJacobianFunction jacobian, miniBatchResidualFunction batch,
          miniBatchRewindFunction rewind, miniMonitorFunction monitor, double tolerance, int nprint, int rowOrder) {
  if (residual == nullptr || m < n) return 0;

  SolveArrays arrays;
  const std::size_t mCount = static_cast<std::size_t>(m);
  const std::size_t nCount = static_cast<std::size_t>(n > 0 ? n : 0);
  if (fvec == nullptr) {
    fvec = arrays.ownResiduals = AllocateDoubles(mCount);
    if (fvec == nullptr) return 0;
  }
  arrays.jacobian = AllocateDoubles(mCount * nCount);
  if (arrays.jacobian == nullptr) return 0;
  if (jacobian != nullptr && rowOrder) {
    arrays.rowOrderJacobian = AllocateDoubles(mCount * nCount);
    if (arrays.rowOrderJacobian == nullptr) return 0;
  }
  arrays.pivots = static_cast<int*>(std::malloc((nCount > 0 ? nCount : 1) * sizeof(int)));
  arrays.work = AllocateDoubles(5 * nCount + mCount);
  if (arrays.pivots == nullptr || arrays.work == nullptr) return 0;
  double* diag = arrays.work;
  double* qtf = diag + nCount;
  double* wa1 = qtf + nCount;
  double* wa2 = wa1 + nCount;
  double* wa3 = wa2 + nCount;
  double* wa4 = wa3 + nCount;

  DifferenceColumns columns;
  columns.batch = batch;
  columns.rewind = batch != nullptr ? rewind : nullptr;
  SolveContext context = {residual, jacobian, monitor, weights, rowOrder, arrays.rowOrderJacobian,
                          batch != nullptr && jacobian == nullptr ? &columns : nullptr};
  const double ftol = std::sqrt(dpmpar(1));
  const double xtol = tolerance > 0.0 ? tolerance : ftol;
  int evaluations = 0;
  int jacobianEvaluations = 0;
  int info;
  if (jacobian != nullptr) {
    const int maxfev = kEvaluationsPerParameterWithJacobian * (n + 1);
    info = lmder(JacobianAdapter, &context, m, n, x, fvec, arrays.jacobian, m, ftol, xtol, kGradientTolerance,
                 maxfev, diag, kScaleInternally, kStepBound, nprint, &evaluations, &jacobianEvaluations,
                 arrays.pivots, qtf, wa1, wa2, wa3, wa4);
  } else {
    const int maxfev = kEvaluationsPerParameterByDifferences * (n + 1);
    info = lmdif(DifferencesAdapter, &context, m, n, x, fvec, ftol, xtol, kGradientTolerance, maxfev,
                 kDifferenceStep, diag, kScaleInternally, kStepBound, nprint, &evaluations, arrays.jacobian, m,
                 arrays.pivots, qtf, wa1, wa2, wa3, wa4);
    // The columns of a last step the solver did not go on from.
    if (columns.rewind != nullptr) DropForeseenColumns(columns, n);
  }
  if (info <= 0) return 0;

  const double sumsq = miniDot(fvec, fvec, m);
  if (covariance != nullptr)
    return ComputeCovariance(m, n, arrays.jacobian, arrays.pivots, sumsq, covariance);
  return 1;
}

}  // namespace

int miniMinpackSolve(int m, int n, double* x, const double* weights, double* fvec, double* covariance,
                     miniResidualFunction residual, miniJacobianFunction jacobian, miniMonitorFunction monitor,
                     double tolerance, int nprint, int rowOrder) {
  return Solve(m, n, x, weights, fvec, covariance, residual, jacobian, nullptr, nullptr, monitor, tolerance, nprint,
               rowOrder);
}

int miniMinpackSolveBatched(int m, int n, double* x, const double* weights, double* fvec, double* covariance,
                            miniResidualFunction residual, miniBatchResidualFunction batch,
                            miniMonitorFunction monitor, double tolerance, int nprint) {
  return Solve(m, n, x, weights, fvec, covariance, residual, nullptr, batch, nullptr, monitor, tolerance, nprint, 0);
}

int miniMinpackSolveAhead(int m, int n, double* x, const double* weights, double* fvec, double* covariance,
                          miniResidualFunction residual, miniBatchResidualFunction batch,
                          miniBatchRewindFunction rewind, miniMonitorFunction monitor, double tolerance, int nprint) {
  return Solve(m, n, x, weights, fvec, covariance, residual, nullptr, batch, rewind, monitor, tolerance, nprint, 0);
}

int miniMinpackSolveF(int m, int n, double* x, const double* weights, double* fvec, double* covariance,
                      miniResidualFunction residual, miniJacobianFunction jacobian, miniMonitorFunction monitor,
                      double tolerance, int nprint) {
  return miniMinpackSolve(m, n, x, weights, fvec, covariance, residual, jacobian, monitor, tolerance, nprint, 0);
}

int miniMinpackSolveC(int m, int n, double* x, const double* weights, double* fvec, double* covariance,
                      miniResidualFunction residual, miniJacobianFunction jacobian, miniMonitorFunction monitor,
                      double tolerance, int nprint) {
  return miniMinpackSolve(m, n, x, weights, fvec, covariance, residual, jacobian, monitor, tolerance, nprint, 1);
}
