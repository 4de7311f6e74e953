// Worker threads that make their own jobs, one worker at a time, solve them in any order, and a
// writer on the calling thread that takes their results in the order the jobs were made. O(1) per
// job besides its work, one lock; tested in tests/parallel_test.cpp, under ThreadSanitizer in CI.
#pragma once

#include <cassert>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <vector>

#include "parallel/worker_thread.h"

namespace vesqor {

template <class Job, class Result>
class ordered_pool {
 public:
  // What one call of produce made: the job its worker solves next, if any (it then gave no other
  // job in that call), and whether a later call may make more.
  struct produced {
    std::optional<Job> own;
    bool more = true;
  };
  // produce(worker) runs on one worker at a time, outside the lock, when no job waits for a
  // worker and fewer than max_in_flight are given and not delivered; it may give jobs for any
  // worker with give(). solve(worker, job, result) runs on worker number `worker` (from 0).
  // deliver(result, job) runs on the thread that called run(), job by job in the order they were
  // given, with the job as release() left it; false delivers nothing more (a failed write, the
  // end of the answers).
  using produce_fn = std::function<produced(unsigned)>;
  using solve_fn = std::function<void(unsigned, const Job&, Result&)>;
  using deliver_fn = std::function<bool(Result&, const Job&)>;

  ordered_pool(size_t max_in_flight, solve_fn solve, deliver_fn deliver)
      : max_in_flight_(max_in_flight < 1 ? 1 : max_in_flight),
        solve_(std::move(solve)),
        deliver_(std::move(deliver)) {}
  ordered_pool(const ordered_pool&) = delete;
  ordered_pool& operator=(const ordered_pool&) = delete;
  ~ordered_pool() { stop_and_join(); }

  // Runs up to `workers` worker threads, and the writer on this thread, until produce has made
  // its last job and every job is delivered, or delivery has stopped. Workers that cannot start
  // are done without; with none, this thread makes and solves the jobs between deliveries. The
  // first exception of a worker, produce, solve or deliver is thrown here once every worker has
  // stopped and been joined, as on every other way out.
  void run(unsigned workers, produce_fn produce) {
    produce_ = std::move(produce);
    struct joiner {
      ordered_pool& pool;
      ~joiner() { pool.stop_and_join(); }
    } joined{*this};
    start_workers(workers);
    std::unique_lock lock(mutex_);
    write(lock);
    if (error_) std::rethrow_exception(error_);
  }

  // For produce: gives a job that any worker may take; false, taking nothing, once delivery has
  // stopped. A held job's result is not delivered before release().
  bool give(Job job, bool held = false) {
    std::lock_guard lock(mutex_);
    if (stopped_) return false;
    slots_.push_back(slot{std::move(job), Result{}, false, held});
    work_.notify_one();
    return true;
  }

  // For produce: waits until every job given so far is delivered; false once delivery has
  // stopped.
  bool wait_idle() {
    std::unique_lock lock(mutex_);
    work_.wait(lock, [&] { return stopped_ || slots_.empty(); });
    return !stopped_;
  }

  // Lets the result of the last held job be delivered, after amend(job) has run on the job that
  // deliver() will see (the worker's copy is not changed).
  void release(const std::function<void(Job&)>& amend) {
    std::lock_guard lock(mutex_);
    for (slot& s : slots_) {
      if (s.held) {
        amend(s.job);
        s.held = false;
      }
    }
    done_.notify_one();
  }

 private:
  struct slot {
    Job job;
    Result result;
    bool done;
    bool held;
  };

  bool waiting() const { return started_ != first_ + slots_.size(); }
  bool can_produce() const { return !producing_ && !closed_ && slots_.size() < max_in_flight_; }
  bool front_ready() const {
    return !slots_.empty() && slots_.front().done && !slots_.front().held;
  }

  // Starts the worker threads, as many as the system allows.
  void start_workers(unsigned workers) {
    started_threads_ = 0;
    try {
      threads_.reserve(workers);
      for (unsigned i = 0; i < workers; ++i) {
        threads_.push_back(std::make_unique<worker_thread>([this, i] { work(i); }));
        ++started_threads_;
      }
    } catch (const std::system_error&) {
      // Fewer workers: the jobs wait for those that run, or for this thread.
    } catch (const std::bad_alloc&) {
    }
  }

  // Takes the next job not started, or makes jobs when none waits, until there are none left.
  void work(unsigned worker) {
    std::unique_lock lock(mutex_, std::defer_lock);
    try {
      lock.lock();
      for (;;) {
        work_.wait(lock, [&] { return stopped_ || waiting() || can_produce() || closed_; });
        if (stopped_ || !step(worker, lock)) return;
      }
    } catch (...) {
      if (!lock.owns_lock()) lock.lock();
      fail(std::current_exception());
    }
  }

  // One job solved, or one call of produce that made none for this worker; false when nothing
  // is left to take or make.
  bool step(unsigned worker, std::unique_lock<std::mutex>& lock) {
    if (!waiting()) {
      if (!can_produce()) return false;
      if (!produce(worker, lock)) return true;
    }
    const uint64_t number = started_++;
    const Job job = slots_[static_cast<size_t>(number - first_)].job;
    lock.unlock();
    Result result{};
    solve_(worker, job, result);
    lock.lock();
    if (stopped_) return false;
    slot& s = slots_[static_cast<size_t>(number - first_)];
    s.result = std::move(result);
    s.done = true;
    // Only the first result can be delivered.
    if (number == first_) done_.notify_one();
    return true;
  }

  // One call of produce_ outside the lock; true when it made this worker's next job, now the
  // first one not started.
  bool produce(unsigned worker, std::unique_lock<std::mutex>& lock) {
    producing_ = true;
    lock.unlock();
    produced p = produce_(worker);
    lock.lock();
    producing_ = false;
    if (!p.more) {
      closed_ = true;
      work_.notify_all();
      done_.notify_one();
    } else {
      work_.notify_one();
    }
    if (!p.own || stopped_) return false;
    assert(!waiting());
    slots_.push_back(slot{std::move(*p.own), Result{}, false, false});
    return true;
  }

  // Delivers the first job's result once it is done and not held, outside the lock; with no
  // worker thread, makes and solves the jobs itself.
  void write(std::unique_lock<std::mutex>& lock) {
    for (;;) {
      if (stopped_) return;
      if (front_ready()) {
        deliver_front(lock);
        continue;
      }
      if (closed_ && slots_.empty()) return;
      if (started_threads_ == 0) {
        // Every held job is released before produce returns, so a job or a call of produce waits.
        if (!step(0, lock)) return;
        continue;
      }
      done_.wait(lock, [&] { return stopped_ || front_ready() || (closed_ && slots_.empty()); });
    }
  }

  void deliver_front(std::unique_lock<std::mutex>& lock) {
    slot s = std::move(slots_.front());
    lock.unlock();
    const bool more = deliver_(s.result, s.job);
    lock.lock();
    // The slot counts as in flight until its result is delivered.
    slots_.pop_front();
    ++first_;
    if (!more) {
      stopped_ = true;
      work_.notify_all();
      return;
    }
    // Room for a worker to make a job, or every job delivered for a producer that waits.
    if (slots_.empty()) {
      work_.notify_all();
    } else {
      work_.notify_one();
    }
  }

  // Stops the run with the first error met.
  void fail(std::exception_ptr e) {
    if (!error_) error_ = std::move(e);
    stopped_ = true;
    work_.notify_all();
    done_.notify_all();
  }

  void stop_and_join() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
      work_.notify_all();
    }
    threads_.clear();
  }

  const size_t max_in_flight_;
  const solve_fn solve_;
  const deliver_fn deliver_;
  produce_fn produce_;
  std::mutex mutex_;
  // Workers wait for a job or for their turn to make one, the writer for the first result.
  std::condition_variable work_;
  std::condition_variable done_;
  std::deque<slot> slots_;  // jobs given and not delivered, from job number first_ on
  uint64_t first_ = 0;
  uint64_t started_ = 0;    // the next job a worker takes
  bool producing_ = false;  // a worker is in produce
  bool closed_ = false;     // produce will make no more jobs
  bool stopped_ = false;    // delivery has stopped
  std::exception_ptr error_;
  unsigned started_threads_ = 0;
  std::vector<std::unique_ptr<worker_thread>> threads_;
};

}  // namespace vesqor
