#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace tarnwick::storage::recordings {

// The recording sessions whose folders a dictation is writing or still finishing with (carrying
// its recording into a fresh history, cancelling it), by session id. Whoever takes up folders on
// its own (the take-up of folders no row names) leaves those alone: their files are not all
// written yet, and their dictation makes its own row. One per account state. Thread-safe.
class RecordingsInUse : public std::enable_shared_from_this<RecordingsInUse> {
 public:
  // Keeps one session's folder in use for as long as it lives. Not copyable; may outlive the
  // registry's owner (it shares the registry).
  class Claim {
   public:
    Claim(std::shared_ptr<RecordingsInUse> owner, std::string session_id);
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
    ~Claim();

   private:
    std::shared_ptr<RecordingsInUse> owner_;
    std::string session_id_;
  };

  // Claims the folder of `session_id`; claims of one id add up. Take it before the folder is made.
  // REQUIRES: owned by a shared_ptr.
  std::shared_ptr<const Claim> claim(std::string session_id);
  bool in_use(std::string_view session_id) const;

 private:
  mutable std::mutex mutex_;
  // Guarded by mutex_: the number of claims on each id in use.
  std::map<std::string, int, std::less<>> claims_;
};

}  // namespace tarnwick::storage::recordings
