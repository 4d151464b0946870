#include "core/CtbThreadPool.h"

#include <sched.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace {

// Set on a thread while it runs a piece: a pool call made there runs on that thread.
thread_local bool t_insidePiece = false;

struct InsidePiece {
  InsidePiece() { t_insidePiece = true; }
  ~InsidePiece() { t_insidePiece = false; }
};

}  // namespace

CtbThreadPool& CtbThreadPool::Instance() {
  static CtbThreadPool pool(DefaultThreadCount());
  return pool;
}

int CtbThreadPool::DefaultThreadCount() {
  if (const char* text = std::getenv("VELQUIN_THREADS")) {
    int n = 0;
    const char* end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, n);
    if (ec == std::errc() && ptr == end && n > 0) return n;
  }
  // The cores the process may run on (a process pinned to some cores gets no more threads than
  // those); the machine's hardware threads when the set cannot be read.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
    const int cores = CPU_COUNT(&allowed);
    if (cores > 0) return cores;
  }
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? int(hardware) : 1;
}

CtbThreadPool::CtbThreadPool(int threadCount) : m_threadCount(threadCount > 0 ? threadCount : 1) {
  StartWorkers();
}

CtbThreadPool::~CtbThreadPool() { StopWorkers(); }

void CtbThreadPool::SetThreadCount(int n) {
  StopWorkers();
  m_threadCount = n > 0 ? n : DefaultThreadCount();
  StartWorkers();
}

void CtbThreadPool::StartWorkers() {
  m_shutdown = false;
  // The calling thread is one of the threads that run pieces.
  for (int i = 1; i < m_threadCount; ++i) m_workers.emplace_back([this] { WorkerLoop(); });
}

void CtbThreadPool::StopWorkers() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_shutdown = true;
  }
  m_workAvailable.notify_all();
  for (std::thread& t : m_workers) t.join();
  m_workers.clear();
}

void CtbThreadPool::WorkerLoop() {
  std::unique_lock<std::mutex> lock(m_lock);
  for (;;) {
    m_workAvailable.wait(lock, [this] {
      return m_shutdown || (m_work != nullptr && !m_stopJob && m_nextPiece < m_count);
    });
    if (m_shutdown) return;
    RunOnePiece(lock);
  }
}

bool CtbThreadPool::RunOnePiece(std::unique_lock<std::mutex>& lock) {
  if (m_work == nullptr || m_stopJob || m_nextPiece >= m_count) return false;
  const int piece = m_nextPiece++;
  ++m_running;
  const std::function<void(int)>& work = *m_work;
  lock.unlock();
  std::exception_ptr error;
  {
    InsidePiece inside;
    try {
      work(piece);
    } catch (...) {
      error = std::current_exception();
    }
  }
  lock.lock();
  --m_running;
  m_done[size_t(piece)] = 1;
  if (error) {
    if (!m_error) m_error = error;
    m_stopJob = true;
  }
  m_pieceDone.notify_all();
  return true;
}

bool CtbThreadPool::RunOrdered(int count, const std::function<void(int)>& work,
                               const std::function<bool(int)>& consume) {
  if (count <= 0) return true;
  bool expected = false;
  if (m_threadCount <= 1 || t_insidePiece || !m_busy.compare_exchange_strong(expected, true)) {
    for (int i = 0; i < count; ++i) {
      work(i);
      if (!consume(i)) return false;
    }
    return true;
  }

  std::unique_lock<std::mutex> lock(m_lock);
  m_work = &work;
  m_count = count;
  m_nextPiece = 0;
  m_running = 0;
  m_stopJob = false;
  m_error = nullptr;
  m_done.assign(size_t(count), 0);
  m_workAvailable.notify_all();

  bool completed = true;
  std::exception_ptr consumeError;
  int next = 0;
  while (next < count) {
    if (m_error) break;
    if (m_done[size_t(next)]) {
      lock.unlock();
      bool goOn = false;
      try {
        goOn = consume(next);
      } catch (...) {
        consumeError = std::current_exception();
      }
      lock.lock();
      if (consumeError || !goOn) {
        completed = false;
        break;
      }
      ++next;
    } else if (!RunOnePiece(lock)) {
      m_pieceDone.wait(lock);
    }
  }
  // Pieces already started finish before their output and the job go away.
  m_stopJob = true;
  m_pieceDone.wait(lock, [this] { return m_running == 0; });
  m_work = nullptr;
  const std::exception_ptr error = consumeError ? consumeError : m_error;
  m_error = nullptr;
  lock.unlock();
  m_busy.store(false);
  if (error) std::rethrow_exception(error);
  return completed;
}

void CtbThreadPool::Run(int count, const std::function<void(int)>& work) {
  RunOrdered(count, work, [](int) { return true; });
}
