// The pool that spreads a build's independent parts over the cores: results
// in the order of the parts, the first failure in that order, calls from
// several builds at once sharing the workers, and never more threads than it
// was made with.
#include "base/work_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace rc::base {
namespace {

using namespace std::chrono_literals;

// Threads of this process, from /proc.
int process_threads() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "Threads:") {
      int n = 0;
      status >> n;
      return n;
    }
  }
  return -1;
}

// A little work whose length varies from part to part, so that parts end
// out of their order.
void uneven_work(std::size_t i) { std::this_thread::sleep_for(std::chrono::microseconds((i * 7919) % 300)); }

TEST(WorkPool, ResultsComeInTheOrderOfTheParts) {
  for (std::size_t n : {0u, 1u, 3u, 1000u}) {
    SCOPED_TRACE(n);
    const std::vector<std::size_t> squares = parallel_map(n, [](std::size_t i) {
      uneven_work(i);
      return i * i;
    });
    ASSERT_EQ(squares.size(), n);
    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(squares[i], i * i);
  }
  // A pool of its own, many more parts than threads.
  WorkPool pool(3);
  std::vector<std::size_t> seen(500, 0);
  std::atomic<std::size_t> past_the_end{0};
  pool.run(seen.size(), [&](std::size_t i, std::size_t) {
    if (i >= seen.size()) {
      ++past_the_end;
      return;
    }
    uneven_work(i);
    seen[i] += i + 1;
  });
  EXPECT_EQ(past_the_end.load(), 0u) << "parts given past the call's last";
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], i + 1) << "part " << i << " ran once";
}

TEST(WorkPool, TheFailureOfTheLowestPartIsThrownAndLaterPartsDoNotStart) {
  WorkPool pool(4);
  std::atomic<std::size_t> started{0};
  try {
    pool.run(10'000, [&](std::size_t i, std::size_t) {
      ++started;
      // Part 40 fails late, part 41 at once: the loop over the parts would
      // have met 40 first.
      if (i == 40) {
        std::this_thread::sleep_for(20ms);
        throw std::runtime_error("part 40");
      }
      if (i == 41) throw std::runtime_error("part 41");
      uneven_work(i);
    });
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "part 40");
  }
  EXPECT_LT(started.load(), 10'000u) << "parts kept starting after a failure";

  // The pool works on after a failure, and an exception of any kind passes.
  EXPECT_THROW(pool.run(3, [](std::size_t i, std::size_t) {
    if (i == 2) throw 7;
  }), int);
  std::atomic<int> sum{0};
  pool.run(100, [&](std::size_t i, std::size_t) { sum += static_cast<int>(i); });
  EXPECT_EQ(sum.load(), 4950);
  // Through parallel_map too.
  EXPECT_THROW(parallel_map(50, [](std::size_t i) -> int {
    if (i == 17) throw std::invalid_argument("17");
    return 0;
  }), std::invalid_argument);
}

// Runs f on a thread of its own and waits for it at most `limit`. A call
// that never returns is a fault of the pool: the test program stops with a
// message naming the call instead of hanging until it is killed.
template <class F>
void within(std::chrono::seconds limit, const char* what, F&& f) {
  std::packaged_task<void()> task(std::forward<F>(f));
  std::future<void> done = task.get_future();
  std::thread t(std::move(task));
  if (done.wait_for(limit) != std::future_status::ready) {
    std::fprintf(stderr, "FAILED: %s did not return within %lld s\n", what, static_cast<long long>(limit.count()));
    std::fflush(stderr);
    std::_Exit(1);
  }
  t.join();
  done.get();
}

// Two parts of one call fail, and the call must throw the lower part's
// error whichever of them ends first. The part that is to fail first waits
// until the other has started (so that both run, on two threads), then
// throws; the other waits until the first has thrown, gives its thread a
// moment to hand the failure to the pool, and throws in turn. Every wait has
// a limit, so a part never waits for one that was never started.
TEST(WorkPool, TheLowestFailingPartsErrorWhicheverPartFailsFirst) {
  struct Case {
    const char* what;
    std::size_t low, high;
    bool low_fails_first;
  };
  const Case cases[] = {
      {"neighbours, the lower failing first", 40, 41, true},
      {"neighbours, the lower failing last", 40, 41, false},
      {"far apart, the lower failing first", 3, 300, true},
      {"far apart, the lower failing last", 3, 300, false},
      {"the very first part failing first", 0, 1, true},
      {"the very first part failing last", 0, 1, false},
  };
  WorkPool pool(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::mutex mu;
    std::condition_variable cv;
    bool second_started = false, first_thrown = false, timed_out = false;
    const std::size_t first = c.low_fails_first ? c.low : c.high;
    const std::size_t second = c.low_fails_first ? c.high : c.low;
    const auto wait_for = [&](const bool& flag) {
      std::unique_lock lock(mu);
      if (!cv.wait_for(lock, 5s, [&] { return flag; })) timed_out = true;
    };
    std::string thrown;
    within(30s, c.what, [&] {
      try {
        pool.run(2000, [&](std::size_t i, std::size_t) {
          if (i == first) {
            wait_for(second_started);
            {
              const std::lock_guard lock(mu);
              first_thrown = true;
            }
            cv.notify_all();
            throw std::runtime_error("part " + std::to_string(i));
          }
          if (i == second) {
            {
              const std::lock_guard lock(mu);
              second_started = true;
            }
            cv.notify_all();
            wait_for(first_thrown);
            std::this_thread::sleep_for(30ms);
            throw std::runtime_error("part " + std::to_string(i));
          }
        });
      } catch (const std::runtime_error& e) {
        thrown = e.what();
      }
    });
    ASSERT_FALSE(timed_out) << "the two failing parts did not run side by side";
    EXPECT_EQ(thrown, "part " + std::to_string(c.low));
  }
}

TEST(WorkPool, TwoCallsAtOnceShareTheWorkers) {
  // Call A starts with four times the parts of call B. Taken in turn, B's
  // parts are done long before A's; a pool that finished A first would keep
  // B's caller alone on B.
  WorkPool pool(4);
  const auto part = [](std::size_t, std::size_t) { std::this_thread::sleep_for(2ms); };
  std::atomic<int> order{0};
  int a_end = 0, b_end = 0;
  std::thread a([&] {
    pool.run(400, part);
    a_end = ++order;
  });
  std::this_thread::sleep_for(10ms);
  std::vector<std::size_t> b_results;
  std::thread b([&] {
    b_results.assign(100, 0);
    pool.run(100, [&](std::size_t i, std::size_t lane) {
      part(i, lane);
      b_results[i] = i;
    });
    b_end = ++order;
  });
  a.join();
  b.join();
  EXPECT_LT(b_end, a_end) << "the later call waited behind the earlier one";
  for (std::size_t i = 0; i < b_results.size(); ++i) EXPECT_EQ(b_results[i], i);
}

TEST(WorkPool, NeverMoreThreadsThanItWasMadeWith) {
  const int before = process_threads();
  auto pool = std::make_unique<WorkPool>(3);
  EXPECT_EQ(process_threads(), before + 3);
  std::mutex mu;
  std::set<std::thread::id> ran_on;
  std::set<std::size_t> lanes;
  const auto note = [&](std::size_t lane) {
    const std::lock_guard lock(mu);
    ran_on.insert(std::this_thread::get_id());
    lanes.insert(lane);
  };
  for (int round = 0; round < 20; ++round) {
    // Each part calls the pool again: nested calls run on the same threads.
    pool->run(16, [&](std::size_t, std::size_t lane) {
      note(lane);
      pool->run(8, [&](std::size_t, std::size_t inner) {
        note(inner);
        std::this_thread::sleep_for(50us);
      });
    });
  }
  EXPECT_LE(ran_on.size(), 4u) << "three workers and the caller";
  ASSERT_FALSE(lanes.empty()) << "no part ran";
  EXPECT_LE(*lanes.rbegin(), 3u);
  EXPECT_EQ(process_threads(), before + 3);
  pool.reset();
  EXPECT_EQ(process_threads(), before);
}

TEST(WorkPool, LanesAreNeverSharedAndTheLimitKeepsWorkersOut) {
  WorkPool pool(4);
  std::vector<std::atomic<int>> busy(pool.lanes());
  std::atomic<bool> overlap{false}, unknown_lane{false};
  pool.run(2000, [&](std::size_t i, std::size_t lane) {
    if (lane >= busy.size()) {
      unknown_lane = true;
      return;
    }
    if (++busy[lane] != 1) overlap = true;
    uneven_work(i % 5);
    --busy[lane];
  });
  EXPECT_FALSE(unknown_lane.load()) << "a part ran on a lane past the pool's last";
  EXPECT_FALSE(overlap.load()) << "two parts ran on one lane at once";

  // A limit of one thread: the caller does every part.
  pool.set_thread_limit(1);
  const auto caller = std::this_thread::get_id();
  std::atomic<int> elsewhere{0};
  pool.run(200, [&](std::size_t i, std::size_t lane) {
    if (std::this_thread::get_id() != caller || lane != 0) ++elsewhere;
    uneven_work(i);
  });
  EXPECT_EQ(elsewhere.load(), 0);
  pool.set_thread_limit(0);

  // A pool without workers works as a plain loop.
  WorkPool none(0);
  std::vector<std::size_t> order;
  none.run(5, [&](std::size_t i, std::size_t) { order.push_back(i); });
  EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
}

TEST(WorkPool, EachThreadMakesItsStateOnceAndKeepsItToItself) {
  struct State {
    std::thread::id owner = std::this_thread::get_id();
    int parts = 0;
  };
  std::atomic<int> made{0};
  std::atomic<int> foreign{0};
  const std::vector<int> counts = parallel_map_with(
      3000,
      [&] {
        ++made;
        return State{};
      },
      [&](State& s, std::size_t i) {
        if (s.owner != std::this_thread::get_id()) ++foreign;
        uneven_work(i % 3);
        return ++s.parts;
      });
  ASSERT_EQ(counts.size(), 3000u);
  EXPECT_EQ(foreign.load(), 0);
  EXPECT_GE(made.load(), 1);
  EXPECT_LE(static_cast<std::size_t>(made.load()), WorkPool::shared().lanes());
}

// Under a limit a call runs on that many threads at once, never more, also
// when the pool has more lanes; a limit above the lanes gives every lane. Each
// part waits (a bounded while) for the others to come, so the most parts
// running at once is exactly what the limit allows.
TEST(WorkPool, ALimitBelowTheLanesGivesThatManyThreadsAndNoMore) {
  WorkPool pool(4);
  ASSERT_EQ(pool.lanes(), 5u);
  struct Case {
    std::size_t limit;
    std::size_t threads;
  };
  for (const Case c : {Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{4, 4}, Case{5, 5}, Case{9, 5}, Case{0, 5}}) {
    SCOPED_TRACE("limit " + std::to_string(c.limit));
    pool.set_thread_limit(c.limit);
    EXPECT_EQ(pool.threads(), c.threads);
    std::mutex mu;
    std::condition_variable cv;
    std::size_t running = 0;
    std::size_t most = 0;
    std::set<std::size_t> lanes;
    pool.run(4 * c.threads, [&](std::size_t, std::size_t lane) {
      std::unique_lock lock(mu);
      lanes.insert(lane);
      most = std::max(most, ++running);
      cv.notify_all();
      cv.wait_for(lock, 2s, [&] { return most >= c.threads; });
      --running;
    });
    EXPECT_EQ(most, c.threads) << "parts running at once";
    ASSERT_FALSE(lanes.empty());
    EXPECT_LT(*lanes.rbegin(), c.threads) << "a lane past the limit ran a part";
  }
  pool.set_thread_limit(0);
}

// RIDGECRAFT_THREADS: a whole number from 1 up to the cores is taken; above
// the cores gives the cores with a line saying so; anything else is ignored
// with a line naming it; nothing set says nothing.
TEST(WorkPool, ThreadSettingTakesWholeNumbersUpToTheCores) {
  struct Case {
    const char* text;
    std::size_t threads;
    const char* note_holds;  // nullptr: no note
  };
  const std::size_t cores = 8;
  const Case cases[] = {
      {nullptr, 8, nullptr},
      {"", 8, nullptr},
      {"1", 1, nullptr},
      {"4", 4, nullptr},
      {"8", 8, nullptr},
      {"9", 8, "RIDGECRAFT_THREADS=\"9\" vượt quá số lõi của máy; dùng 8 luồng."},
      {"1000", 8, "RIDGECRAFT_THREADS=\"1000\" vượt quá số lõi"},
      {"99999999999999999999999", 8, "RIDGECRAFT_THREADS=\"99999999999999999999999\" vượt quá số lõi"},
      {"0", 8, "bỏ qua RIDGECRAFT_THREADS=\"0\": cần một số nguyên từ 1 trở lên; dùng 8 luồng"},
      {"-1", 8, "bỏ qua RIDGECRAFT_THREADS=\"-1\""},
      {"4x", 8, "bỏ qua RIDGECRAFT_THREADS=\"4x\""},
      {"abc", 8, "bỏ qua RIDGECRAFT_THREADS=\"abc\""},
      {" 4", 8, "bỏ qua RIDGECRAFT_THREADS=\" 4\""},
      {"4 ", 8, "bỏ qua RIDGECRAFT_THREADS=\"4 \""},
      {"+4", 8, "bỏ qua RIDGECRAFT_THREADS=\"+4\""},
      {"2.5", 8, "bỏ qua RIDGECRAFT_THREADS=\"2.5\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? std::string("\"") + c.text + "\"" : std::string("not set"));
    const ThreadSetting s = thread_setting(c.text, cores);
    EXPECT_EQ(s.threads, c.threads);
    if (!c.note_holds) {
      EXPECT_EQ(s.note, "");
    } else {
      EXPECT_EQ(s.note.rfind("Cảnh báo: ", 0), 0u) << s.note;
      EXPECT_NE(s.note.find(c.note_holds), std::string::npos) << s.note;
    }
  }
  // A machine that tells no core count counts as one core.
  EXPECT_EQ(thread_setting("4", 0).threads, 1u);
}

}  // namespace
}  // namespace rc::base
