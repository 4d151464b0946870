#pragma once
// The least-squares driver: non-linear least squares by MINPACK's Levenberg-Marquardt solvers,
// `lmdif` (forward-difference Jacobian) when the caller has no Jacobian, `lmder` when it has one.
//
// Callers pass plain functions. The driver applies per-residual weights (the sum minimised is
// sum (w_i f_i)^2), fixes the stopping parameters, can return the covariance of the solution and
// prints progress through a monitor. Each call carries its own callbacks to MINPACK, so a residual
// function may itself run a nested fit.

// Fills fvec (m) for the parameters x (n). The result is ignored.
typedef int (*miniResidualFunction)(int m, int n, const double* x, double* fvec);
// Fills the m x n Jacobian d f_i / d x_j: column by column (fjac[j * m + i]) for the column-order
// driver, row by row (fjac[i * n + j]) for the row-order one. The result is ignored.
typedef int (*miniJacobianFunction)(int m, int n, const double* x, double* fjac);
// Fills fvecs[k] (m each) for the parameters points[k] (n each), k = 0 .. count - 1, exactly as
// calling the residual function on each point in turn, in that order, would; the evaluations may
// run at once. The result is ignored.
typedef int (*miniBatchResidualFunction)(int m, int n, int count, const double* const* points, double* const* fvecs);
// For residual functions whose results depend on the evaluations made before them (state that each
// evaluation leaves behind): puts that state back as the first `kept` points of the last batch left
// it, as though the batch's later points had never been evaluated. The result is ignored.
typedef int (*miniBatchRewindFunction)(int kept);
// Progress hook: fjac is null without a Jacobian function, else the solver's current Jacobian array
// in the caller's order. The result is ignored.
typedef int (*miniMonitorFunction)(int m, int n, const double* x, const double* fvec, const double* fjac);

// Solves for x (start values in, solution out); m >= n. weights (m), fvec (m, receives the final
// weighted residuals), covariance (n x n) and jacobian may be null; a null monitor selects
// miniDefaultMonitor. tolerance is the relative parameter tolerance (<= 0: sqrt of the machine
// precision). The monitor is called every nprint iterations and at the end; nprint <= 0 disables it.
// Returns 1 on success (converged or stopped by a limit), 0 on failure.
int miniMinpackSolve(int m, int n, double* x, const double* weights, double* fvec, double* covariance,
                     miniResidualFunction residual, miniJacobianFunction jacobian, miniMonitorFunction monitor,
                     double tolerance, int nprint, int rowOrder);
// The column-order (rowOrder 0) and row-order (rowOrder 1) forms.
int miniMinpackSolveF(int m, int n, double* x, const double* weights, double* fvec, double* covariance,
                      miniResidualFunction residual, miniJacobianFunction jacobian, miniMonitorFunction monitor,
                      double tolerance, int nprint);
int miniMinpackSolveC(int m, int n, double* x, const double* weights, double* fvec, double* covariance,
                      miniResidualFunction residual, miniJacobianFunction jacobian, miniMonitorFunction monitor,
                      double tolerance, int nprint);
// The column-order form by forward differences whose Jacobian columns (one residual evaluation per
// parameter, each at the last evaluated point with that parameter stepped) are handed to `batch` at
// once. The steps and differences are the solver's own, so the result is that of miniMinpackSolveF
// without a Jacobian function; a column asked for at another point than foreseen is evaluated alone.
int miniMinpackSolveBatched(int m, int n, double* x, const double* weights, double* fvec, double* covariance,
                            miniResidualFunction residual, miniBatchResidualFunction batch,
                            miniMonitorFunction monitor, double tolerance, int nprint);
// miniMinpackSolveBatched that also hands every step the solver tries to `batch` together with the
// difference columns at the step's point (the step first, then the columns in order), foreseeing
// that the solver takes the step and asks for its Jacobian there next: one batch per iteration in
// place of two. When it does not (the step turned down, or the solve ended), `rewind` drops the
// columns not asked for. The solve, the points asked for and their residuals are those of
// miniMinpackSolveF; only the columns foreseen in vain are evaluated beyond them.
int miniMinpackSolveAhead(int m, int n, double* x, const double* weights, double* fvec, double* covariance,
                          miniResidualFunction residual, miniBatchResidualFunction batch,
                          miniBatchRewindFunction rewind, miniMonitorFunction monitor, double tolerance, int nprint);
