// The log channel's queue: LogMessage items put from any thread and taken on
// the GUI thread. Putting never blocks and never fails (no bound).
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace rc::base {

struct LogMessage {
  std::string kind;  // "log", "status", "done" or "error"; other kinds are dropped by the reader
  std::string text;
  bool operator==(const LogMessage&) const = default;
};

class LogQueue {
 public:
  void put(LogMessage m);
  void put(std::string kind, std::string text) { put(LogMessage{std::move(kind), std::move(text)}); }
  // Takes the oldest item, or nothing when the queue is empty.
  std::optional<LogMessage> try_take();
  // Puts an item back at the front (a reader that could not handle it yet).
  void put_front(LogMessage m);
  bool empty() const;

 private:
  mutable std::mutex mu_;
  std::deque<LogMessage> items_;
};

}  // namespace rc::base
