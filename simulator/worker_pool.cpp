#include "simulator/worker_pool.h"

#include <ode/ode.h>
#include <pthread.h>
#include <sched.h>

#include <csignal>
#include <system_error>

namespace {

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
  for (;;) {
    std::function<void(int)>* job = nullptr;
    {
      std::unique_lock<std::mutex> lock(pool->mutex);
      pool->wake.wait(lock, [&] { return pool->stopping || pool->generation != seen; });
      if (pool->stopping) return;
      seen = pool->generation;
      job = &pool->job;
    }
    (*job)(number);
    std::lock_guard<std::mutex> lock(pool->mutex);
    if (--pool->running == 0) pool->finished.notify_one();
  }
}

}  // namespace

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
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
  {
    std::lock_guard<std::mutex> lock(pool->mutex);
    pool->job = job;
    pool->running = static_cast<int>(pool->workers.size());
    ++pool->generation;
  }
  pool->wake.notify_all();
  job(0);
  std::unique_lock<std::mutex> lock(pool->mutex);
  pool->finished.wait(lock, [&] { return pool->running == 0; });
}

int UsableProcessors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? static_cast<int>(count) : 1;
}
