// Worker threads that solve jobs in any order and one writer thread that takes their results in
// the order the jobs were given. O(1) per job besides its work, one lock; tested in
// tests/parallel_test.cpp, under ThreadSanitizer in CI.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vesqor {

template <class Job, class Result>
class ordered_pool {
 public:
  // solve(worker, job, result) runs on worker number `worker` (from 0). deliver(result, job) runs
  // on the writer thread, job by job in the order they were given, with the job as release() left
  // it; false delivers nothing more (a failed write, the end of the answers).
  using solve_fn = std::function<void(unsigned, const Job&, Result&)>;
  using deliver_fn = std::function<bool(Result&, const Job&)>;

  // At most max_in_flight jobs are given and not yet delivered, which bounds the memory of the
  // results waiting for their turn.
  ordered_pool(unsigned workers, size_t max_in_flight, solve_fn solve, deliver_fn deliver)
      : max_in_flight_(max_in_flight < 1 ? 1 : max_in_flight),
        solve_(std::move(solve)),
        deliver_(std::move(deliver)) {
    for (unsigned i = 0; i < (workers < 1 ? 1 : workers); ++i) {
      workers_.emplace_back([this, i] { work(i); });
    }
    writer_ = std::thread([this] { write(); });
  }
  ordered_pool(const ordered_pool&) = delete;
  ordered_pool& operator=(const ordered_pool&) = delete;
  ~ordered_pool() { finish(); }

  // Gives a job, waiting while max_in_flight jobs are in flight; false, taking nothing, once
  // delivery has stopped. A held job's result is not delivered before release().
  bool submit(Job job, bool held = false) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return stopped_ || slots_.size() < max_in_flight_; });
    if (stopped_) return false;
    slots_.push_back(slot{std::move(job), Result{}, false, held});
    work_.notify_one();
    return true;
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

  // Waits until every job given is delivered (or delivery has stopped) and the threads are done.
  void finish() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
      work_.notify_all();
      done_.notify_one();
    }
    for (std::thread& t : workers_) {
      if (t.joinable()) t.join();
    }
    if (writer_.joinable()) writer_.join();
  }

 private:
  struct slot {
    Job job;
    Result result;
    bool done;
    bool held;
  };

  // Takes the next job not started, solves it outside the lock and stores its result.
  void work(unsigned worker) {
    std::unique_lock lock(mutex_);
    for (;;) {
      work_.wait(lock, [&] { return stopped_ || started_ < first_ + slots_.size() || closed_; });
      if (stopped_ || started_ == first_ + slots_.size()) return;
      const uint64_t number = started_++;
      const Job job = slots_[static_cast<size_t>(number - first_)].job;
      lock.unlock();
      Result result{};
      solve_(worker, job, result);
      lock.lock();
      if (stopped_) return;
      slot& s = slots_[static_cast<size_t>(number - first_)];
      s.result = std::move(result);
      s.done = true;
      // Only the first result can be delivered.
      if (number == first_) done_.notify_one();
    }
  }

  // Delivers the first job's result once it is done and not held, outside the lock.
  void write() {
    std::unique_lock lock(mutex_);
    for (;;) {
      done_.wait(lock, [&] {
        return (!slots_.empty() && slots_.front().done && !slots_.front().held) ||
               (closed_ && slots_.empty());
      });
      if (slots_.empty()) return;
      slot s = std::move(slots_.front());
      lock.unlock();
      const bool more = deliver_(s.result, s.job);
      lock.lock();
      slots_.pop_front();
      ++first_;
      if (!more) {
        stopped_ = true;
        work_.notify_all();
      }
      room_.notify_one();
      if (stopped_) return;
    }
  }

  const size_t max_in_flight_;
  const solve_fn solve_;
  const deliver_fn deliver_;
  std::mutex mutex_;
  // Each thread waits on its own: workers for a job, the writer for the first result, the giver
  // of jobs for room; stopped_ and closed_ wake them all.
  std::condition_variable work_;
  std::condition_variable done_;
  std::condition_variable room_;
  std::deque<slot> slots_;  // jobs given and not delivered, from job number first_ on
  uint64_t first_ = 0;
  uint64_t started_ = 0;  // the next job a worker takes
  bool closed_ = false;   // no more jobs will be given
  bool stopped_ = false;  // delivery has stopped
  std::vector<std::thread> workers_;
  std::thread writer_;
};

}  // namespace vesqor
