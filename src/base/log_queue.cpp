/*
 * Guards one deque with a mutex held through each method; put adds at the back, while put_front
 * and try_take work at the front.
 */
#include "base/log_queue.h"

namespace rc::base {

void LogQueue::put(LogMessage m) {
  std::lock_guard lock(mu_);
  items_.push_back(std::move(m));
}

void LogQueue::put_front(LogMessage m) {
  std::lock_guard lock(mu_);
  items_.push_front(std::move(m));
}

std::optional<LogMessage> LogQueue::try_take() {
  std::lock_guard lock(mu_);
  if (items_.empty()) return std::nullopt;
  LogMessage m = std::move(items_.front());
  items_.pop_front();
  return m;
}

// Other threads may change the answer as soon as the lock is released.
bool LogQueue::empty() const {
  std::lock_guard lock(mu_);
  return items_.empty();
}

}  // namespace rc::base
