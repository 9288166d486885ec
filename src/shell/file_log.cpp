/*
 * Writes log records to one file and limits its size by deleting it. Each record is formatted into
 * a UTC line, appended through stdio and counted into size_. Once that count exceeds the limit,
 * the file is closed, removed and reopened empty before the next line. open and close bracket the
 * FILE handle. After a failed open, records are dropped until a later rotation manages to reopen
 * the file.
 */
#include "shell/file_log.h"

#include <fcntl.h>
#include <fmt/chrono.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>

#include "base/file_write.h"
#include "base/log.h"

namespace tarnwick::shell {

namespace {

// Any level other than trace, debug, info and warn, critical included, is written as ERROR.
std::string_view level_name(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::trace:
      return "TRACE";
    case spdlog::level::debug:
      return "DEBUG";
    case spdlog::level::info:
      return "INFO";
    case spdlog::level::warn:
      return "WARN";
    default:
      return "ERROR";
  }
}

}  // namespace

FileLogSink::FileLogSink(std::filesystem::path path, uintmax_t max_bytes)
    : path_(std::move(path)), max_bytes_(max_bytes) {
  open();
}

FileLogSink::~FileLogSink() { close(); }

void FileLogSink::open() {
  // The log names the user's files and folders: readable by the user only.
  const int descriptor = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  // fdopen wraps a descriptor that already carries the 0600 mode. When fdopen fails, the
  // descriptor is closed here so it is not left open.
  file_ = descriptor < 0 ? nullptr : ::fdopen(descriptor, "ab");
  if (descriptor >= 0 && !file_) ::close(descriptor);
  std::error_code error;
  // The starting size counts what earlier runs appended, so a file already past the limit is
  // replaced on the first record. A size that cannot be read counts as zero.
  const auto size = std::filesystem::file_size(path_, error);
  size_ = error ? 0 : size;
}

void FileLogSink::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void FileLogSink::sink_it_(const spdlog::details::log_msg& msg) {
  // The check uses the size before this record, so the file can end one line past max_bytes. With
  // the default of 40 000, a file at 39 990 bytes still takes a 100-byte line.
  if (size_ > max_bytes_) {
    close();
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
    open();
  }
  if (!file_) return;
  // Cut to whole seconds, so the written time carries no fraction of a second.
  const auto seconds = std::chrono::time_point_cast<std::chrono::seconds>(msg.time);
  const std::string line =
      fmt::format("{:[%Y-%m-%d][%H:%M:%S]}[{}][{}] {}\n",
                  fmt::gmtime(std::chrono::system_clock::to_time_t(seconds)),
                  std::string_view(msg.logger_name.data(), msg.logger_name.size()),
                  level_name(msg.level), std::string_view(msg.payload.data(), msg.payload.size()));
  // Only a complete write is counted; a short write adds nothing to size_.
  if (std::fwrite(line.data(), 1, line.size(), file_) == line.size()) size_ += line.size();
  std::fflush(file_);
}

void FileLogSink::flush_() {
  if (file_) std::fflush(file_);
}

std::shared_ptr<FileLogSink> install_file_log(const std::filesystem::path& directory,
                                              std::string_view file_name) {
  if (!file_write::create_private_folders(directory)) return nullptr;
  auto sink = std::make_shared<FileLogSink>(directory / file_name);
  sink->set_level(spdlog::level::info);
  log::install_sink(sink);
  return sink;
}

}  // namespace tarnwick::shell
