#include "platform/admin_rights.h"

namespace tarnwick::platform {

void StandInAdminRights::set_answer(Answer answer) {
  std::lock_guard lock(mutex_);
  answer_ = answer;
}

int StandInAdminRights::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::expected<void, std::string> StandInAdminRights::run_elevated(std::string_view,
                                                                  const Step& step) {
  {
    std::lock_guard lock(mutex_);
    ++requests_;
    if (answer_ == Answer::Refuse) {
      return std::unexpected(std::string("administrator rights were refused"));
    }
  }
  return step();
}

}  // namespace tarnwick::platform
