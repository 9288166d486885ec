/*
 * Plays whole user flows over HeadlessCalls and the process's seen lines. Signing in takes the
 * link straight from the account stub. Dictating feeds a WAV file, presses the shortcut, waits for
 * enough level readings, presses again and waits for the end state. Each wait fails the test with
 * the program's standard error instead of hanging, and dictate then reports "hung".
 */
#include "support/headless_flows.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>

namespace tarnwick::testing {

namespace {

using nlohmann::json;

bool is_refusal(const json& line) {
  return is_event(line, "dictation:readiness") && line["payload"]["kind"] == "attention";
}

}  // namespace

void sign_in_by_link(HeadlessCalls& calls, const AccountServiceStub& stub, std::string_view email) {
  calls.invoke("request_sign_in_link", {{"email", email}, {"name", "Tester"}});
  const auto link = stub.last_sign_in_link();
  // Without a recorded link the helper returns before completing the sign-in.
  ASSERT_TRUE(link);
  calls.invoke("sign_in_complete",
               {{"callbackUrl", fmt::format("tarnwick://auth/callback?code={}&state={}", link->code,
                                            link->state)}});
}

std::string dictate(HeadlessProcess& app, HeadlessCalls& calls,
                    const std::filesystem::path& speech) {
  calls.control("microphone.feed", {{"wav", speech.string()}});
  // Counting the lines before the press lets the scan include lines that the press calls read
  // while waiting for their own answers.
  const auto from = app.seen().size();
  calls.press_shortcut();
  std::optional<json> refusal;
  const bool began = app.seen_or_wait_for(
      [&](const json& line) {
        // Kept so the readiness message can be returned after the wait.
        if (is_refusal(line)) refusal = line;
        return is_state(line, "listening") || is_refusal(line);
      },
      from);
  if (!began) {
    ADD_FAILURE() << "the dictation neither began nor was refused\n" << app.stderr_text();
    return "hung";
  }
  if (refusal) return "refused: " + (*refusal)["payload"].value("message", "");
  const auto readings = level_readings_for(speech);
  // Only audio-level lines read from here on are counted; any read during the start are already in
  // seen and not counted.
  for (std::size_t heard = 0; heard < readings; ++heard) {
    if (!app.wait_for([](const json& line) { return is_event(line, "audio-level"); })) {
      ADD_FAILURE() << "the recording stopped early\n" << app.stderr_text();
      return "hung";
    }
  }
  // Same ordering as at the start: the end state may arrive while the second press's calls are
  // reading.
  const auto stopped_at = app.seen().size();
  calls.press_shortcut();
  std::string ended;
  if (!app.seen_or_wait_for(
          [&](const json& line) {
            for (const auto* end : {"pasted", "error"}) {
              if (is_state(line, end)) ended = end;
            }
            return !ended.empty();
          },
          stopped_at)) {
    ADD_FAILURE() << "the dictation never ended\n" << app.stderr_text();
    return "hung";
  }
  return ended;
}

json listed_rows(HeadlessCalls& calls) {
  return calls.invoke("get_transcript_history", {{"limit", 100}, {"offset", 0}});
}

}  // namespace tarnwick::testing
