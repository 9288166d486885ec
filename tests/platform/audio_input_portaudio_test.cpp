#include "platform/audio_input_portaudio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "support/temp_dir.h"

namespace tarnwick::platform {
namespace {

// Runs `work` with standard error sent to a file, and gives what was written there.
template <typename F>
std::string stderr_of(F work) {
  testing::TempDir dir;
  const auto path = dir.path() / "stderr.txt";
  std::fflush(stderr);
  const int saved = ::dup(STDERR_FILENO);
  FILE* file = std::fopen(path.c_str(), "w");
  ::dup2(::fileno(file), STDERR_FILENO);
  work();
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::fclose(file);
  return testing::read_file(path);
}

TEST(PortAudioHost, StartsQuietlyAndListsWhatTheMachineHas) {
  std::unique_ptr<PortAudioHost> host;
  EXPECT_EQ(stderr_of([&] { host = std::make_unique<PortAudioHost>(); }), "");
  const auto devices = host->devices();
  ASSERT_TRUE(devices) << devices.error();
  // A machine without sound hardware has no devices and no default; one with a default input
  // lists it among its input devices, recordable in 32-bit float.
  if (auto fallback = host->default_input_device()) {
    ASSERT_TRUE(fallback->supports_input());
    const auto config = fallback->default_input_config();
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(config->sample_format, SampleFormat::F32);
    EXPECT_GE(config->channels, 1);
    EXPECT_LE(config->channels, 2);
  }
}

}  // namespace
}  // namespace tarnwick::platform
