#pragma once

#include <expected>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace tarnwick::platform {

// The system's way to run one step with administrator rights after asking the user.
class AdminRights {
 public:
  using Step = std::function<std::expected<void, std::string>()>;
  virtual ~AdminRights() = default;
  // Asks for the rights, explaining `reason`, and runs `step` with them; a refusal is an error and
  // `step` does not run.
  virtual std::expected<void, std::string> run_elevated(std::string_view reason,
                                                        const Step& step) = 0;
};

// Stands in for the system's prompt: answers as told, and counts the questions. Refuses until
// told otherwise. Thread-safe.
class StandInAdminRights final : public AdminRights {
 public:
  enum class Answer { Allow, Refuse };
  void set_answer(Answer answer);
  int requests() const;
  std::expected<void, std::string> run_elevated(std::string_view reason, const Step& step) override;

 private:
  mutable std::mutex mutex_;
  Answer answer_ = Answer::Refuse;  // guarded by mutex_
  int requests_ = 0;                // guarded by mutex_
};

}  // namespace tarnwick::platform
