// Threads that stay for the whole run and run one job on all of them at once: the step's ray
// tests. A job is a function of the thread's number, 0 for the calling thread; RunOnEveryThread
// returns once every thread has finished it, so whatever the job wrote is then the caller's to
// read. Each worker thread is set up for ODE's collision functions before its first job.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A step hands out two jobs in quick succession (the ray tests, then the scan lines), closer than a
// sleeping thread takes to wake on a virtual machine: a worker watches for the next job, and the
// caller for the job's end, for a short while before sleeping.
struct WorkerPool {
  int threads = 1;  // the caller's and the workers'
  std::vector<std::thread> workers;
  std::mutex mutex;
  std::condition_variable wake;      // a new job, or the end
  std::condition_variable finished;  // the last worker finished the job
  std::function<void(int)> job;
  std::atomic<uint64_t> generation{0};  // jobs handed out so far; changed under the mutex
  std::atomic<int> running{0};          // workers still in the current job
  std::atomic<bool> stopping{false};    // changed under the mutex

  WorkerPool() = default;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  // Ends and joins the workers.
  ~WorkerPool();
};

// A pool of `threads` threads in all: the caller and threads - 1 workers (none for 1); fewer
// when the system refuses more threads (pool->threads says how many). Workers block every signal.
std::unique_ptr<WorkerPool> StartWorkerPool(int threads);
// job(0) on the calling thread and job(t) on worker t, for every t at once; returns when all
// have returned.
void RunOnEveryThread(WorkerPool* pool, const std::function<void(int)>& job);
// The processors this process may run on (its affinity mask, as taskset sets it), at least 1.
int UsableProcessors();
