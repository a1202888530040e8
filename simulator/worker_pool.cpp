#include "simulator/worker_pool.h"

#include <ode/ode.h>
#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <csignal>
#include <system_error>

namespace {

// How long a thread watches for what it waits for before it sleeps: long enough to catch a step's
// second job after its first, and the end of a job; short enough that a worker between steps, or
// on a machine with no core to spare, soon gives its processor back. 300 us gained no more wall
// time and took a third more processor time (README, Speed).
constexpr auto kWatchBeforeSleeping = std::chrono::microseconds(50);

// Watches `done` for up to kWatchBeforeSleeping; whether it came true.
template <typename Done>
bool WatchFor(Done done) {
  const auto until = std::chrono::steady_clock::now() + kWatchBeforeSleeping;
  for (int k = 0;; ++k) {
    if (done()) return true;
    if ((k & 63) == 63) {
      if (std::chrono::steady_clock::now() > until) return false;
      // Let another runnable thread have the processor (this one may be keeping it from the
      // thread it waits for).
      sched_yield();
    }
  }
}

void WorkerLoop(WorkerPool* pool, int number) {
  // Signals go to the step's thread, as in a run without workers: the stop signals' handling
  // (and the writes they interrupt) stays where it was.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  // Every thread that calls into ODE needs its data; with automatic clean-up (dInitODE2(0)) the
  // thread's exit frees it.
  dAllocateODEDataForThread(dAllocateFlagCollisionData);
  uint64_t seen = 0;
  const auto called = [&] { return pool->stopping.load() || pool->generation.load() != seen; };
  for (;;) {
    if (!WatchFor(called)) {
      std::unique_lock<std::mutex> lock(pool->mutex);
      pool->wake.wait(lock, called);
    }
    if (pool->stopping.load()) return;
    seen = pool->generation.load();
    pool->job(number);
    if (pool->running.fetch_sub(1) == 1) {
      // Under the mutex, so that a caller between its test and its sleep cannot miss the news.
      std::lock_guard<std::mutex> lock(pool->mutex);
      pool->finished.notify_one();
    }
  }
}

}  // namespace

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping.store(true);
  }
  wake.notify_all();
  for (std::thread& worker : workers) worker.join();
}

std::unique_ptr<WorkerPool> StartWorkerPool(int threads) {
  auto pool = std::make_unique<WorkerPool>();
  for (int t = 1; t < threads; ++t) {
    try {
      pool->workers.emplace_back(WorkerLoop, pool.get(), t);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the pool works with those it has
    }
  }
  pool->threads = 1 + static_cast<int>(pool->workers.size());
  return pool;
}

void RunOnEveryThread(WorkerPool* pool, const std::function<void(int)>& job) {
  if (pool->workers.empty()) {
    job(0);
    return;
  }
  // The workers are all between jobs: none reads `job` until the generation changes.
  pool->job = job;
  pool->running.store(static_cast<int>(pool->workers.size()));
  {
    std::lock_guard<std::mutex> lock(pool->mutex);
    pool->generation.fetch_add(1);
  }
  pool->wake.notify_all();
  job(0);
  const auto all_done = [&] { return pool->running.load() == 0; };
  if (WatchFor(all_done)) return;
  std::unique_lock<std::mutex> lock(pool->mutex);
  pool->finished.wait(lock, all_done);
}

int UsableProcessors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? static_cast<int>(count) : 1;
}
