#pragma once

#include <spdlog/sinks/base_sink.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>

namespace tarnwick::shell {

// The log file: one line per record, "[%Y-%m-%d][%H:%M:%S][target][LEVEL] message" in UTC.
// Once the file has grown past `max_bytes` it is deleted and started afresh, so no older copy
// ever stays on disk. Thread-safe (spdlog's base_sink serialises writes).
class FileLogSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  static constexpr uintmax_t DEFAULT_MAX_BYTES = 40'000;

  FileLogSink(std::filesystem::path path, uintmax_t max_bytes = DEFAULT_MAX_BYTES);
  ~FileLogSink() override;

  const std::filesystem::path& path() const { return path_; }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override;
  void flush_() override;

 private:
  void open();
  void close();

  std::filesystem::path path_;
  uintmax_t max_bytes_;
  std::FILE* file_ = nullptr;
  uintmax_t size_ = 0;
};

// The file-logging facility: creates the log directory and installs a FileLogSink at Info level
// as the process logger. Returns the sink, or nullptr when the directory cannot be created (the
// app then runs without a log file).
std::shared_ptr<FileLogSink> install_file_log(const std::filesystem::path& directory,
                                              std::string_view file_name);

}  // namespace tarnwick::shell
