#include "support/log_capture.h"

#include <spdlog/sinks/base_sink.h>

namespace tarnwick::testing {

struct LogCapture::Sink final : spdlog::sinks::base_sink<std::mutex> {
  std::vector<LogRecord> records;  // guarded by base_sink's mutex, read under `read_mutex`
  mutable std::mutex read_mutex;

  void sink_it_(const spdlog::details::log_msg& msg) override {
    log::Level level = log::Level::Error;
    switch (msg.level) {
      case spdlog::level::trace: level = log::Level::Trace; break;
      case spdlog::level::debug: level = log::Level::Debug; break;
      case spdlog::level::info: level = log::Level::Info; break;
      case spdlog::level::warn: level = log::Level::Warn; break;
      default: break;
    }
    std::lock_guard lock(read_mutex);
    records.push_back({level, std::string(msg.logger_name.data(), msg.logger_name.size()),
                       std::string(msg.payload.data(), msg.payload.size())});
  }
  void flush_() override {}
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) {
  sink_->set_level(spdlog::level::trace);
  log::install_sink(sink_);
}

LogCapture::~LogCapture() { log::install_sink(nullptr); }

std::vector<LogRecord> LogCapture::records() const {
  std::lock_guard lock(sink_->read_mutex);
  return sink_->records;
}

std::vector<LogRecord> LogCapture::matching(std::string_view text) const {
  std::vector<LogRecord> found;
  for (auto& record : records()) {
    if (record.message.find(text) != std::string::npos) found.push_back(std::move(record));
  }
  return found;
}

}  // namespace tarnwick::testing
