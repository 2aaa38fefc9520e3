// Work spread over the cores.
//
// One pool of worker threads serves the whole process: every build hands it
// the independent parts of its work (the levels of a contour set, the rows of
// a mask, the triangles of a mesh) and gets the results back in the order of
// the parts, as if it had done them one after the other. The number of
// threads is fixed when the pool is made, however many builds run at once:
// the workers take the parts of all running calls in turn, one part of each
// call at a time, so that a build started while another runs gets its share
// of the cores at once instead of waiting behind it. The thread that calls
// works on its own call too, so a call always progresses, also from inside a
// part (a nested call) and with no worker at all.
//
// A part must not touch what another part writes. A part that uses GEOS
// makes its own context and geometries (the per-thread state of
// parallel_map_with): GEOS contexts and geometries are not shared between
// threads, not even to read (a geometry computes and keeps its envelope on
// first use).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace rc::base {

class WorkPool {
 public:
  // The process's pool: one worker fewer than the machine has cores (the
  // calling thread is the last one), at most kMaxWorkers. Made on first use
  // and never destroyed, so that a build still running while the program
  // ends never waits for it. The environment variable RIDGECRAFT_THREADS
  // sets its threads instead, the caller counted (1: no worker, every call
  // runs on its caller alone); see thread_setting.
  static WorkPool& shared();
  // What the shared pool made of RIDGECRAFT_THREADS: a line for the log when
  // the value was ignored or lowered, else empty.
  static const std::string& setting_note();

  static constexpr std::size_t kMaxWorkers = 63;

  explicit WorkPool(std::size_t workers);
  ~WorkPool();  // lets the workers finish the part in hand, then joins them
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  // The threads a call may use at most: the caller and limit - 1 workers
  // (0: all workers). For measuring the work on fewer cores.
  void set_thread_limit(std::size_t limit);
  std::size_t thread_limit() const;
  // The threads a call may use now: the limit, or every lane without one.
  std::size_t threads() const;

  // The most lanes a call can have: the caller (lane 0) and each worker.
  std::size_t lanes() const { return workers_.size() + 1; }

  // Runs part(i, lane) for every i in [0, n), on the workers and the calling
  // thread, and returns when every part that was started has ended. lane
  // names the thread that runs the part within this call: no two parts of
  // the call run on one lane at the same time. Parts start in increasing i.
  // When parts throw, no further part starts, and the exception of the
  // lowest i is thrown here: the one a loop over i would have met first.
  void run(std::size_t n, const std::function<void(std::size_t i, std::size_t lane)>& part);

 private:
  struct Call;
  void work(std::size_t worker);
  // The next part of call c for the thread, or false when none is left.
  bool claim(Call& c, std::size_t& i);
  void finish(Call& c, std::size_t i, std::exception_ptr error);

  mutable std::mutex mu_;
  std::condition_variable wake_;  // workers: a call has parts, or the pool ends
  std::vector<Call*> calls_;      // calls with parts left to start
  std::size_t turn_ = 0;          // the call whose part a worker takes next
  std::size_t limit_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

// The threads a pool takes on a machine of `cores` cores from the text of
// RIDGECRAFT_THREADS (nullptr or empty: not set): a whole number of at least
// 1, in plain digits, up to the number of cores. A larger number gives the
// number of cores, since more threads than cores only cost memory; anything
// else ("0", "-1", "4x", "abc", " 4") is ignored and gives the number of
// cores. note is the log line that says so, naming the value; empty when the
// value was taken as it is or not set.
struct ThreadSetting {
  std::size_t threads = 1;
  std::string note;
};
ThreadSetting thread_setting(const char* text, std::size_t cores);

// f(i) for every i in [0, n) on the shared pool; the results in the order of
// i. Exceptions as WorkPool::run.
template <class F>
auto parallel_map(std::size_t n, F&& f) -> std::vector<std::invoke_result_t<F&, std::size_t>> {
  using R = std::invoke_result_t<F&, std::size_t>;
  std::vector<std::optional<R>> slots(n);
  WorkPool::shared().run(n, [&](std::size_t i, std::size_t) { slots[i].emplace(f(i)); });
  std::vector<R> out;
  out.reserve(n);
  for (std::optional<R>& s : slots) out.push_back(std::move(*s));
  return out;
}

// parallel_map with a state of each thread: make_state() runs once on each
// thread that takes part in the call, before its first part, and f(state, i)
// gets that thread's state. For what a part may not share with another
// thread: a GEOS context and the geometries made in it, say.
template <class MakeState, class F>
auto parallel_map_with(std::size_t n, MakeState&& make_state, F&& f)
    -> std::vector<std::invoke_result_t<F&, std::invoke_result_t<MakeState&>&, std::size_t>> {
  using State = std::invoke_result_t<MakeState&>;
  using R = std::invoke_result_t<F&, State&, std::size_t>;
  WorkPool& pool = WorkPool::shared();
  std::vector<std::unique_ptr<State>> states(pool.lanes());
  std::vector<std::optional<R>> slots(n);
  pool.run(n, [&](std::size_t i, std::size_t lane) {
    if (!states[lane]) states[lane] = std::make_unique<State>(make_state());
    slots[i].emplace(f(*states[lane], i));
  });
  std::vector<R> out;
  out.reserve(n);
  for (std::optional<R>& s : slots) out.push_back(std::move(*s));
  return out;
}

// Runs f(i) for every i in [0, n) on the shared pool.
template <class F>
void parallel_for(std::size_t n, F&& f) {
  WorkPool::shared().run(n, [&](std::size_t i, std::size_t) { f(i); });
}

}  // namespace rc::base
