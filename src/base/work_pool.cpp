/*
 * Runs numbered parts of calls on worker threads and the calling thread. run puts a Call from its
 * own stack into calls_, then claims parts of it while workers pick parts from the same list; both
 * sides report through finish. A Call stays listed only while it has a part to start, so whoever
 * takes the last part removes it. mu_ guards the list and the counters of every Call, and is
 * released while a part runs.
 */
#include "base/work_pool.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace rc::base {

ThreadSetting thread_setting(const char* text, std::size_t cores) {
  cores = std::max<std::size_t>(cores, 1);
  if (!text || *text == '\0') return {cores, {}};
  const std::string value(text);
  std::size_t n = 0;
  const char* end = text + value.size();
  // For an unsigned type from_chars takes neither a blank nor a sign, so " 4" and "-1" set ec;
  // "4x" reads as 4 but leaves ptr before end.
  const auto [ptr, ec] = std::from_chars(text, end, n);
  // Digits too many for the type are a number above the cores all the same.
  const bool huge = ec == std::errc::result_out_of_range && ptr == end;
  // from_chars leaves n at 0 on overflow; the maximum sends it to the n > cores branch below.
  if (huge) n = std::numeric_limits<std::size_t>::max();
  if (!huge && (ec != std::errc() || ptr != end || n == 0)) {
    return {cores, "Cảnh báo: bỏ qua RIDGECRAFT_THREADS=\"" + value +
                       "\": cần một số nguyên từ 1 trở lên; dùng " + std::to_string(cores) + " luồng (số lõi của máy)."};
  }
  if (n > cores) {
    return {cores, "Cảnh báo: RIDGECRAFT_THREADS=\"" + value + "\" vượt quá số lõi của máy; dùng " +
                       std::to_string(cores) + " luồng."};
  }
  return {n, {}};
}

namespace {

const ThreadSetting& shared_setting() {
  // The environment is read once, on first use; a later change of the variable has no effect.
  // hardware_concurrency may return 0, hence the lower bound of 1.
  static const ThreadSetting setting =
      thread_setting(std::getenv("RIDGECRAFT_THREADS"), std::max(1u, std::thread::hardware_concurrency()));
  return setting;
}

}  // namespace

// One call of run: its parts, how far they have got, and the first failure.
struct WorkPool::Call {
  const std::function<void(std::size_t, std::size_t)>* part = nullptr;
  std::size_t n = 0;
  std::size_t next = 0;     // the next part to start
  std::size_t running = 0;  // parts started and not yet ended
  bool stopped = false;     // a part threw: no further part starts
  std::exception_ptr error;
  std::size_t error_index = std::numeric_limits<std::size_t>::max();
  std::condition_variable ended;  // the caller: the last running part has ended

  bool exhausted() const { return stopped || next >= n; }
};

WorkPool& WorkPool::shared() {
  // threads counts the caller and is at least 1, so the subtraction cannot wrap: 8 threads make 7
  // workers.
  static WorkPool* const pool = new WorkPool(std::min(shared_setting().threads - 1, kMaxWorkers));
  return *pool;
}

const std::string& WorkPool::setting_note() { return shared_setting().note; }

WorkPool::WorkPool(std::size_t workers) {
  workers = std::min(workers, kMaxWorkers);
  workers_.reserve(workers);
  for (std::size_t k = 0; k < workers; ++k) workers_.emplace_back([this, k] { work(k); });
}

WorkPool::~WorkPool() {
  {
    const std::lock_guard lock(mu_);
    // Set under the lock, so that a worker between testing its condition and falling asleep cannot
    // miss the wake-up.
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void WorkPool::set_thread_limit(std::size_t limit) {
  {
    const std::lock_guard lock(mu_);
    limit_ = limit;
  }
  wake_.notify_all();
}

std::size_t WorkPool::thread_limit() const {
  const std::lock_guard lock(mu_);
  return limit_;
}

std::size_t WorkPool::threads() const {
  const std::size_t limit = thread_limit();
  return limit == 0 ? lanes() : std::min(limit, lanes());
}

void WorkPool::run(std::size_t n, const std::function<void(std::size_t, std::size_t)>& part) {
  if (n == 0) return;
  Call c;
  c.part = &part;
  c.n = n;
  {
    const std::lock_guard lock(mu_);
    calls_.push_back(&c);
  }
  wake_.notify_all();

  std::size_t i = 0;
  while (claim(c, i)) {
    std::exception_ptr error;
    try {
      part(i, 0);
    } catch (...) {
      error = std::current_exception();
    }
    finish(c, i, error);
  }
  {
    std::unique_lock lock(mu_);
    // Workers may still be in a part when claim finds nothing left. They use c and part, so
    // leaving now would pull both away under them.
    c.ended.wait(lock, [&] { return c.running == 0; });
  }
  if (c.error) std::rethrow_exception(c.error);
}

bool WorkPool::claim(Call& c, std::size_t& i) {
  const std::lock_guard lock(mu_);
  if (c.exhausted()) return false;
  i = c.next++;
  ++c.running;
  if (c.exhausted()) std::erase(calls_, &c);
  return true;
}

void WorkPool::finish(Call& c, std::size_t i, std::exception_ptr error) {
  const std::lock_guard lock(mu_);
  --c.running;
  if (error) {
    // Parts 3 and 5 may both throw, 5 first; 3 then replaces it, being the lower.
    if (i < c.error_index) {
      c.error = error;
      c.error_index = i;
    }
    if (!c.stopped) {
      c.stopped = true;
      std::erase(calls_, &c);
    }
  }
  // Notified under the lock: the caller cannot leave run (and drop c) before
  // this thread has let go of it.
  if (c.running == 0 && c.exhausted()) c.ended.notify_all();
}

void WorkPool::work(std::size_t worker) {
  const std::size_t lane = worker + 1;
  std::unique_lock lock(mu_);
  for (;;) {
    // With limit_ 3, lanes 1 and 2 pass: two workers beside the caller.
    wake_.wait(lock, [&] { return stopping_ || (!calls_.empty() && (limit_ == 0 || lane < limit_)); });
    if (stopping_) return;
    // The calls take turns, one part each.
    turn_ %= calls_.size();
    // With two calls listed, turn_ goes 0, 1, then 2 % 2 = 0. The list is not empty here, and a
    // listed call has a part left, so no test is needed before taking one.
    Call& c = *calls_[turn_++];
    const std::size_t i = c.next++;
    ++c.running;
    if (c.exhausted()) std::erase(calls_, &c);
    lock.unlock();
    std::exception_ptr error;
    try {
      (*c.part)(i, lane);
    } catch (...) {
      error = std::current_exception();
    }
    finish(c, i, error);
    lock.lock();
  }
}

}  // namespace rc::base
