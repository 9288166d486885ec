/*
 * Fake dictation backends for tests: a recorder and a transcription that report each call into one
 * shared CaptureRecord and answer with outcomes the test stored there beforehand. CaptureRecord is
 * a mutex-guarded record that both the test and the fakes change through note, read through read
 * and block on through wait_until, so a test on one thread can watch and steer a fake running on
 * another. FakeRecorder::start stops partway until start_released is true, which lets a test hold
 * a capture while the microphone opens. FakeTranscription counts a cancel when it is destroyed
 * before any of its consuming calls has run.
 */
#pragma once

#include <condition_variable>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dictation/backends.h"

namespace tarnwick::testing {

// What one fake dictation capture went through. Shared between the fakes and the test; thread-safe.
class CaptureRecord {
 public:
  // How the fake recorder ends a recording when asked to finish it.
  enum class Finish { Recorded, Failed, NoThread, Never };

  // Every change must go through here: only the notify that follows wakes wait_until, so a field
  // written directly would leave a waiter asleep.
  void note(std::function<void(CaptureRecord&)> change) {
    {
      std::lock_guard lock(mutex_);
      change(*this);
    }
    // Notifies after the lock scope has ended, so woken waiters can take the mutex at once to
    // recheck their condition.
    changed_.notify_all();
  }
  template <typename T>
  T read(std::function<T(const CaptureRecord&)> look) const {
    std::lock_guard lock(mutex_);
    return look(*this);
  }
  // Waits until `ready` holds.
  void wait_until(std::function<bool(const CaptureRecord&)> ready) const {
    std::unique_lock lock(mutex_);
    // The predicate is rechecked under the lock on each notify and on spurious wakeups; the lock
    // is released while sleeping, so note can still run meanwhile.
    changed_.wait(lock, [&] { return ready(*this); });
  }

  // Guarded by mutex_:
  bool start_entered = false;
  // Defaults to true so start returns at once; a test sets it false, waits for start_entered, then
  // notes it back to true to let start finish.
  bool start_released = true;  // false holds the microphone opening until released
  std::optional<std::string> start_failure;
  int recorder_cancels = 0;
  int recorder_stops = 0;
  std::expected<double, std::string> stopped = 12.5;  // what a blocking stop gives
  std::vector<bool> paused_writes;
  Finish finish = Finish::Recorded;
  std::optional<std::string> input_device;
  std::string folder;
  int transcription_cancels = 0;
  int transcription_stop_and_saves = 0;
  int64_t transcript_id = 0;  // the history row the fake session reports
  bool transcription_delivered = false;
  bool delivered_with_sink = false;
  std::optional<std::string> transcription_start_failure;
  std::expected<void, std::string> delivery = {};

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
};

class FakeRecorder final : public dictation::RecorderHandle {
 public:
  explicit FakeRecorder(std::shared_ptr<CaptureRecord> record) : record_(std::move(record)) {}

  std::expected<void, std::string> start(shell::App&,
                                         std::optional<std::string> input_device) override {
    record_->note([&](CaptureRecord& r) {
      r.start_entered = true;
      r.input_device = std::move(input_device);
    });
    // start_entered was noted before this wait, so the test can see that the recorder is blocked
    // here.
    record_->wait_until([](const CaptureRecord& r) { return r.start_released; });
    // Read after the release, so a test may set the failure while start is being held.
    auto failure = record_->read<std::optional<std::string>>(
        [](const CaptureRecord& r) { return r.start_failure; });
    if (failure) return std::unexpected(*failure);
    return {};
  }
  void set_paused(bool paused) override {
    record_->note([&](CaptureRecord& r) { r.paused_writes.push_back(paused); });
  }
  std::expected<double, std::string> stop() && override {
    std::expected<double, std::string> stopped;
    record_->note([&](CaptureRecord& r) {
      ++r.recorder_stops;
      stopped = r.stopped;
    });
    return stopped;
  }
  void cancel() && override {
    record_->note([](CaptureRecord& r) { ++r.recorder_cancels; });
  }
  std::expected<void, std::string>
      finish_in_background(OnRecorded on_recorded, OnFailed on_failed) && override {
    // Optional only because it is filled inside the lambda; note always runs that lambda, so the
    // dereference below finds a value.
    std::optional<CaptureRecord::Finish> finish;
    record_->note([&](CaptureRecord& r) { finish = r.finish; });
    // The callbacks run synchronously on the caller's thread after note has released the lock, so
    // they may call note themselves; std::mutex is not recursive.
    switch (*finish) {
      case CaptureRecord::Finish::Recorded:
        on_recorded();
        break;
      case CaptureRecord::Finish::Failed:
        on_failed("Couldn't finish that recording. Try again.");
        break;
      case CaptureRecord::Finish::NoThread:
        return std::unexpected(std::string("Resource temporarily unavailable"));
      case CaptureRecord::Finish::Never:  // the stop stays in Transcribing
        break;
    }
    return {};
  }

 private:
  std::shared_ptr<CaptureRecord> record_;
};

class FakeTranscription final : public dictation::TranscriptionHandle {
 public:
  // `data_root`: the account data root the dictation began under.
  explicit FakeTranscription(std::shared_ptr<CaptureRecord> record, std::string session_id = {},
                             std::filesystem::path data_root = {})
      : record_(std::move(record)),
        session_id_(std::move(session_id)),
        data_root_(std::move(data_root)) {}
  // An explicit cancel, stop_and_save or deliver_result sets consumed_, so a cancelled handle is
  // counted once and not again on destruction.
  ~FakeTranscription() override {
    if (!consumed_) record_->note([](CaptureRecord& r) { ++r.transcription_cancels; });
  }

  const std::string& session_id() const override { return session_id_; }
  const std::filesystem::path& data_root() const override { return data_root_; }
  int64_t transcript_id() const override {
    // Read on each call, so a test may change transcript_id after the handle exists.
    return record_->read<int64_t>([](const CaptureRecord& r) { return r.transcript_id; });
  }
  void stop_and_save() && override {
    consumed_ = true;
    record_->note([](CaptureRecord& r) { ++r.transcription_stop_and_saves; });
  }

  void cancel() && override {
    consumed_ = true;
    record_->note([](CaptureRecord& r) { ++r.transcription_cancels; });
  }
  std::expected<void, std::string> deliver_result(shell::App&, dictation::DictationSettings,
                                                  std::optional<text::focus::DictationSink> sink) &&
      override {
    consumed_ = true;
    std::expected<void, std::string> delivery;
    record_->note([&](CaptureRecord& r) {
      r.transcription_delivered = true;
      r.delivered_with_sink = sink.has_value();
      delivery = r.delivery;
    });
    return delivery;
  }

 private:
  std::shared_ptr<CaptureRecord> record_;
  std::string session_id_;
  std::filesystem::path data_root_;
  bool consumed_ = false;
};

}  // namespace tarnwick::testing
