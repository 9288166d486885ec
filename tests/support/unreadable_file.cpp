#include "support/unreadable_file.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <stdexcept>

namespace tarnwick::testing {

namespace {

constexpr unsigned READ_PAST_PERMISSIONS = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// The raw calls act on the calling thread alone, which is what keeps the rest of the test
// process as it was.
bool set_capabilities(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

UnreadableFile::UnreadableFile(std::filesystem::path path)
    : path_(std::move(path)), perms_(std::filesystem::status(path_).permissions()) {
  std::filesystem::permissions(path_, std::filesystem::perms::none);
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  if (::syscall(SYS_capget, &header, capabilities_) != 0) {
    throw std::runtime_error("cannot read this thread's capabilities");
  }
  if ((capabilities_[0].effective & READ_PAST_PERMISSIONS) == 0) return;
  __user_cap_data_struct reduced[2] = {capabilities_[0], capabilities_[1]};
  reduced[0].effective &= ~READ_PAST_PERMISSIONS;
  if (!set_capabilities(reduced)) throw std::runtime_error("cannot give up file capabilities");
  capabilities_dropped_ = true;
}

UnreadableFile::~UnreadableFile() {
  if (capabilities_dropped_) (void)set_capabilities(capabilities_);
  std::filesystem::permissions(path_, perms_);
}

}  // namespace tarnwick::testing
