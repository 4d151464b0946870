#pragma once
// The process's pool of worker threads for computations that split into independent pieces (the
// blocks and tiles of a render, the shots to prepare, the pairs to score).
//
// Pieces run in any order on any thread, but the calling thread sees them complete in index order:
// RunOrdered hands each finished piece, in ascending index, to a function that runs on the calling
// thread. That is where progress is reported and cancellation asked, so a computation that splits its
// work this way reports exactly what its one-thread form reports, in the same order. A piece must
// write only its own output; then the result does not depend on the thread count.
//
// One pool per process, sized by the cores the process may run on; the environment variable
// VELQUIN_THREADS overrides it (1 runs everything on the calling thread). The calling thread works
// too while it waits for the next piece in order. Several calls may be under way at once: a call
// made from inside a piece (the pairs of a shot registered at once, each splitting its own matching
// into pieces) or from another thread. Each call is a job of its own. An idle worker takes a piece of
// the newest job that has one left, so that the inner work of a running piece gets the cores its
// siblings leave idle; a calling thread, while it waits, runs pieces of its own job and else of the
// jobs started inside them (never of an unrelated one, which could hold it past its own job's end).
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CtbThreadPool {
public:
  // The process's pool, started at the first call.
  static CtbThreadPool& Instance();

  // Threads that run pieces, the calling thread included; at least 1.
  int GetThreadCount() const { return m_threadCount; }
  // Resizes the pool: n threads, or the default for n <= 0. Call it only while no work runs.
  void SetThreadCount(int n);
  // The size the pool takes by default: VELQUIN_THREADS when it holds a positive number, else the
  // number of cores the process may run on (its affinity set; all hardware threads when unknown).
  static int DefaultThreadCount();

  // Runs work(i) for every i in [0, count) and, on the calling thread, consume(i) for i = 0, 1, ...
  // as soon as piece i is done. When consume answers false no further piece is started, the call
  // waits for the pieces already running and answers false; otherwise it answers true. An exception
  // thrown by a piece stops the work the same way and is thrown again on the calling thread.
  bool RunOrdered(int count, const std::function<void(int)>& work, const std::function<bool(int)>& consume);
  // Runs work(i) for every i in [0, count) and waits for all of them.
  void Run(int count, const std::function<void(int)>& work);

  ~CtbThreadPool();
  CtbThreadPool(const CtbThreadPool&) = delete;
  CtbThreadPool& operator=(const CtbThreadPool&) = delete;

private:
  // One call's pieces, guarded by m_lock; it lives on its caller's stack while the call runs.
  struct Job {
    const std::function<void(int)>* work = nullptr;
    int count = 0;
    int nextPiece = 0;
    int running = 0;
    bool stopped = false;
    std::vector<uint8_t> done;
    std::exception_ptr error;
    // The job whose piece started this one, or null.
    const Job* parent = nullptr;

    bool HasPiece() const { return !stopped && nextPiece < count; }
  };

  explicit CtbThreadPool(int threadCount);
  void StartWorkers();
  void StopWorkers();
  void WorkerLoop();
  // The newest job with a piece left to start, among `own` and the jobs started inside its pieces
  // (any job when `own` is null); null when none has one. Called with m_lock held.
  Job* JobWithPiece(const Job* own) const;
  // Claims and runs one piece of `job` when it has one left; true when it ran one. Called with
  // m_lock held; releases it while the piece runs.
  bool RunOnePiece(Job& job, std::unique_lock<std::mutex>& lock);

  int m_threadCount = 1;
  std::vector<std::thread> m_workers;

  // The jobs under way, oldest first, and what the threads wait on; guarded by m_lock.
  std::mutex m_lock;
  std::condition_variable m_workAvailable;
  std::condition_variable m_pieceDone;
  std::vector<Job*> m_jobs;
  bool m_shutdown = false;
};
