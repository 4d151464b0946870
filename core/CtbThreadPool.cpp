#include "core/CtbThreadPool.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace {

// The job whose piece the thread is running, or null: a pool call made there starts a job inside it.
thread_local const void* t_runningJob = nullptr;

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

CtbThreadPool::Job* CtbThreadPool::JobWithPiece(const Job* own) const {
  if (own && own->HasPiece()) return const_cast<Job*>(own);
  for (auto it = m_jobs.rbegin(); it != m_jobs.rend(); ++it) {
    if (!(*it)->HasPiece()) continue;
    if (!own) return *it;
    for (const Job* j = (*it)->parent; j; j = j->parent)
      if (j == own) return *it;
  }
  return nullptr;
}

void CtbThreadPool::WorkerLoop() {
  std::unique_lock<std::mutex> lock(m_lock);
  for (;;) {
    Job* job = nullptr;
    m_workAvailable.wait(lock, [&] { return m_shutdown || (job = JobWithPiece(nullptr)) != nullptr; });
    if (m_shutdown) return;
    RunOnePiece(*job, lock);
  }
}

bool CtbThreadPool::RunOnePiece(Job& job, std::unique_lock<std::mutex>& lock) {
  if (!job.HasPiece()) return false;
  const int piece = job.nextPiece++;
  ++job.running;
  const std::function<void(int)>& work = *job.work;
  lock.unlock();
  std::exception_ptr error;
  const void* const outer = t_runningJob;
  t_runningJob = &job;
  try {
    work(piece);
  } catch (...) {
    error = std::current_exception();
  }
  t_runningJob = outer;
  lock.lock();
  --job.running;
  job.done[size_t(piece)] = 1;
  if (error) {
    if (!job.error) job.error = error;
    job.stopped = true;
  }
  m_pieceDone.notify_all();
  return true;
}

bool CtbThreadPool::RunOrdered(int count, const std::function<void(int)>& work,
                               const std::function<bool(int)>& consume) {
  if (count <= 0) return true;
  if (m_threadCount <= 1) {
    for (int i = 0; i < count; ++i) {
      work(i);
      if (!consume(i)) return false;
    }
    return true;
  }

  Job job;
  job.work = &work;
  job.count = count;
  job.done.assign(size_t(count), 0);
  job.parent = static_cast<const Job*>(t_runningJob);
  std::unique_lock<std::mutex> lock(m_lock);
  m_jobs.push_back(&job);
  // Idle workers take the pieces, and the callers waiting in the jobs this one was started inside
  // help with them too.
  m_workAvailable.notify_all();
  if (job.parent) m_pieceDone.notify_all();

  bool completed = true;
  std::exception_ptr consumeError;
  int next = 0;
  while (next < count) {
    if (job.error) break;
    if (job.done[size_t(next)]) {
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
    } else if (Job* other = JobWithPiece(&job)) {
      RunOnePiece(*other, lock);
    } else {
      m_pieceDone.wait(lock);
    }
  }
  // Pieces already started finish before their output and the job go away.
  job.stopped = true;
  m_pieceDone.wait(lock, [&] { return job.running == 0; });
  m_jobs.erase(std::find(m_jobs.begin(), m_jobs.end(), &job));
  lock.unlock();
  const std::exception_ptr error = consumeError ? consumeError : job.error;
  if (error) std::rethrow_exception(error);
  return completed;
}

void CtbThreadPool::Run(int count, const std::function<void(int)>& work) {
  RunOrdered(count, work, [](int) { return true; });
}
