/*
 * Sends numbered calls through a borrowed process and checks each answer for "ok", reporting a
 * non-fatal failure otherwise; level_readings_for sizes how long a dictation test listens.
 */
#include "support/headless_calls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "support/wav_files.h"

namespace tarnwick::testing {

using nlohmann::json;

std::size_t level_readings_for(const std::filesystem::path& speech) {
  constexpr double LEVEL_INTERVAL_SECS = 0.066;
  // For 2 seconds of speech: 2 / 0.066 = 30.3, rounded up to 31, plus 3 gives 34 readings.
  return static_cast<std::size_t>(std::ceil(mono_16khz_seconds(speech) / LEVEL_INTERVAL_SECS)) + 3;
}

json HeadlessCalls::call(json message) {
  // Overwrites any id in the message; ids run 1, 2, 3 in call order.
  message["id"] = ++calls_;
  auto answer = process_.call(message);
  // A timed-out call comes back as {"timeout": true}, which fails here and returns null.
  EXPECT_TRUE(answer.contains("ok")) << message.dump() << " -> " << answer.dump();
  return answer.value("ok", json());
}

json HeadlessCalls::invoke(std::string_view command, json args) {
  return call({{"invoke", command}, {"args", std::move(args)}});
}

json HeadlessCalls::control(std::string_view verb, json fields) {
  fields["control"] = verb;
  return call(std::move(fields));
}

void HeadlessCalls::press_shortcut() {
  control("shortcut.press");
  control("shortcut.release");
}

}  // namespace tarnwick::testing
