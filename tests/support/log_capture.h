#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "base/log.h"

namespace tarnwick::testing {

struct LogRecord {
  log::Level level;
  std::string target;
  std::string message;
};

// Installs itself as the process's log sink for its lifetime and keeps every record.
class LogCapture {
 public:
  LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  ~LogCapture();

  std::vector<LogRecord> records() const;
  // Records whose message contains `text`.
  std::vector<LogRecord> matching(std::string_view text) const;

 private:
  struct Sink;
  std::shared_ptr<Sink> sink_;
};

}  // namespace tarnwick::testing
