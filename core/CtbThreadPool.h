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
// too while it waits for the next piece in order. A call made from inside a piece, or while another
// thread holds the pool, runs its pieces on its own thread, in order.
#include <atomic>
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
  explicit CtbThreadPool(int threadCount);
  void StartWorkers();
  void StopWorkers();
  void WorkerLoop();
  // Claims and runs pieces of the current job until none is left or the job stops; true when it ran
  // one. Called with m_lock held; releases it while a piece runs.
  bool RunOnePiece(std::unique_lock<std::mutex>& lock);

  int m_threadCount = 1;
  std::vector<std::thread> m_workers;

  // Set while a thread's job holds the workers; a second caller runs on its own.
  std::atomic<bool> m_busy{false};

  // The current job, guarded by m_lock.
  std::mutex m_lock;
  std::condition_variable m_workAvailable;
  std::condition_variable m_pieceDone;
  const std::function<void(int)>* m_work = nullptr;
  int m_count = 0;
  int m_nextPiece = 0;
  int m_running = 0;
  bool m_stopJob = false;
  bool m_shutdown = false;
  std::vector<uint8_t> m_done;
  std::exception_ptr m_error;
};
