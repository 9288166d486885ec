// The saves that carry the vocabulary, at its bound: how long each holds the main thread, argument
// reading, the words rules and the file write included. Both doors run on the main thread, so a
// save this long is a pause of every other page call.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "storage/words_rules.h"
#include "support/test_app.h"

namespace tarnwick {
namespace {

using nlohmann::json;

// Terms of a realistic length, each new to the document, so the rules check every one.
json terms_at_the_bound(int round) {
  json terms = json::array();
  for (std::size_t i = 0; i < storage::words::MAX_TERMS; ++i) {
    terms.push_back("Term " + std::to_string(round) + "-" + std::to_string(i));
  }
  return terms;
}

json answer_of(std::expected<json, std::string> answer) {
  if (!answer) throw std::runtime_error(answer.error());
  return *answer;
}

void BM_SaveWordsAtTheBound(benchmark::State& state) {
  testing::TestApp app;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto read = answer_of(app.invoke("get_words"));
    const json words = {{"vocabulary", terms_at_the_bound(++round)},
                        {"snippets", json::array()},
                        {"cue", "tarn insert"},
                        {"revision", read["revision"]}};
    state.ResumeTiming();
    answer_of(app.invoke("save_words", {{"words", words}}));
  }
  app.app().runtime().wait_idle_for_testing();
}

void BM_SaveSettingsWithTheVocabularyAtTheBound(benchmark::State& state) {
  testing::TestApp app;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto settings = answer_of(app.invoke("get_settings"));
    settings["vocabulary"] = terms_at_the_bound(++round);
    state.ResumeTiming();
    answer_of(app.invoke("save_settings_cmd", {{"settings", settings}}));
  }
  app.app().runtime().wait_idle_for_testing();
}

BENCHMARK(BM_SaveWordsAtTheBound)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveSettingsWithTheVocabularyAtTheBound)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarnwick

BENCHMARK_MAIN();
