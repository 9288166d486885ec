// The wait the user feels at the end of a dictation: from the stop to the "pasted" phase, with
// the account service's loopback stand-in answering at once. Each iteration records a few seconds
// of speech through the real recorder and transcription session, then stops and times the road
// to "pasted" (the last segment's upload, the final clean-up, finalisation and the paste).
//
// Counters: `stand_in_ms` is the same run's round trips to the stand-in (the upload of that
// segment and the clean-up of its text, made straight to the stand-in), `app_ms` what is left, and
// `app_share` the app's own part of the wait. Informational: nothing here fails on a time.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "auth/session.h"
#include "storage/db.h"
#include "support/account_service_stub.h"
#include "support/account_test_bed.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "support/wav_files.h"

namespace {

namespace fs = std::filesystem;
using namespace tarnwick;
using Clock = std::chrono::steady_clock;

// Phases broadcast from the stop on: transcribing, cleaning, pasting, pasted, idle.
constexpr std::size_t PHASES_TO_PASTED = 4;
constexpr std::size_t PHASES_TO_IDLE = 5;

std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

double millis(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// A signed-in app on a real history, its microphone fed with espeak-ng speech.
class DictationRoad {
 public:
  DictationRoad() {
    session_ = stub_.create_session("bench@example.com");
    auth::session::AuthTokens tokens;
    tokens.access_token = session_.access_token;
    tokens.refresh_token = session_.refresh_token;
    tokens.user_email = session_.email;
    if (!auth::session::save_tokens(app(), tokens)) throw std::runtime_error("cannot sign in");
    const auto root = auth::session::active_data_root(app());
    test_.use_history(
        storage::db::Database::open(root / "tarnwick.db", app().platform().keychain).value(), root);
    speech_ = testing::make_speech_wav(dir_.path());
    speech_frames_ = testing::read_pcm16_wav(speech_).samples.size();
  }

  shell::App& app() { return test_.app(); }

  // Records the speech, then gives the time from the stop to "pasted".
  Clock::duration dictate() {
    if (!test_.microphone().feed(speech_)) throw std::runtime_error("cannot feed the microphone");
    const auto delivered = test_.microphone().delivered_frames();
    const auto phases = test_.pages().events_named("dictation:state").size();
    must(test_.invoke("start_dictation"));
    if (!test_.microphone().wait_for_delivered(delivered + speech_frames_)) {
      throw std::runtime_error("the microphone stalled");
    }
    const auto stopped = Clock::now();
    must(test_.invoke("stop_dictation"));
    const auto listening = phases + 1;
    if (!test_.pages().wait_for("dictation:state", listening + PHASES_TO_PASTED)) {
      throw std::runtime_error("the dictation was not pasted");
    }
    const auto pasted = Clock::now();
    test_.pages().wait_for("dictation:state", listening + PHASES_TO_IDLE);
    if (test_.pages()
            .events_named("dictation:state")
            .at(listening + PHASES_TO_PASTED - 1)
            .payload["state"] != "pasted") {
      throw std::runtime_error("the dictation took another road");
    }
    return pasted - stopped;
  }

  // The stand-in's share of one dictation's stop: the same two requests, sent straight to it.
  Clock::duration stand_in_round_trips() {
    httplib::Client client(stub_.base_url());
    const httplib::Headers auth = {{"Authorization", "Bearer " + session_.access_token}};
    const httplib::MultipartFormDataItems form = {
        {"file", file_bytes(speech_), "segment-000000.wav", "audio/wav"},
        {"sessionId", "bench", "", ""},
        {"partIndex", "0", "", ""},
    };
    const nlohmann::json cleanup = {{"rawText", "hello world"},
                                    {"durationSecs", 3.0},
                                    {"tzOffsetMinutes", 0},
                                    {"options", nlohmann::json::object()}};
    const auto began = Clock::now();
    const auto transcribed = client.Post("/v1/transcribe", auth, form);
    const auto cleaned = client.Post("/v1/cleanup", auth, cleanup.dump(), "application/json");
    const auto took = Clock::now() - began;
    if (!transcribed || !cleaned) throw std::runtime_error("the stand-in did not answer");
    return took;
  }

 private:
  static void must(const std::expected<nlohmann::json, std::string>& answer) {
    if (!answer) throw std::runtime_error(answer.error());
  }

  testing::AccountServiceStub stub_;
  testing::ScopedApiBase api_base_{stub_.base_url()};
  testing::TestApp test_;
  testing::TempDir dir_;
  testing::StubSession session_;
  fs::path speech_;
  uint64_t speech_frames_ = 0;
};

void BM_StopToPasted(benchmark::State& state) {
  DictationRoad road;
  double total_ms = 0;
  double stand_in_ms = 0;
  for (auto _ : state) {
    const auto waited = road.dictate();
    state.SetIterationTime(std::chrono::duration<double>(waited).count());
    total_ms += millis(waited);
    stand_in_ms += millis(road.stand_in_round_trips());
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["stop_to_pasted_ms"] = total_ms / iterations;
  state.counters["stand_in_ms"] = stand_in_ms / iterations;
  state.counters["app_ms"] = (total_ms - stand_in_ms) / iterations;
  state.counters["app_share"] = total_ms > 0 ? (total_ms - stand_in_ms) / total_ms : 0;
}
// Each iteration records a few seconds of speech in real time: a handful is enough.
BENCHMARK(BM_StopToPasted)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
