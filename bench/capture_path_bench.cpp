// The microphone's capture path as a real-time factor: the processing time of 10 minutes of
// 48 kHz stereo float input, fed in 10 ms buffers as a device delivers them, divided by those 10
// minutes. `rtf` below 1 keeps up with the microphone (Google Benchmark prints it as seconds of
// processing per second of audio, so "460us" is 0.00046); `x_realtime` is its inverse.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

#include "audio/recorder/pcm.h"
#include "audio/recorder/segmented_recording_sink.h"
#include "audio/recorder/speech_analyzer.h"

namespace {

using namespace tarnwick::audio::recorder;

constexpr uint32_t INPUT_RATE = 48000;
constexpr uint16_t CHANNELS = 2;
constexpr double RECORDING_SECONDS = 600.0;
constexpr std::size_t FRAMES_PER_BUFFER = INPUT_RATE / 100;
constexpr std::size_t BUFFERS = static_cast<std::size_t>(RECORDING_SECONDS * 100);

// One second of a voice-like input (a 140 Hz tone with harmonics, its loudness rising and
// falling four times a second), so that the detector works on frames it has to think about.
std::vector<float> one_second_of_input() {
  std::vector<float> samples;
  samples.reserve(INPUT_RATE * CHANNELS);
  for (uint32_t frame = 0; frame < INPUT_RATE; ++frame) {
    const double t = static_cast<double>(frame) / INPUT_RATE;
    const double envelope = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 4 * t);
    double value = 0;
    for (int harmonic = 1; harmonic <= 5; ++harmonic) {
      value += std::sin(2 * std::numbers::pi * 140 * harmonic * t) / harmonic;
    }
    samples.insert(samples.end(), CHANNELS, static_cast<float>(0.2 * envelope * value));
  }
  return samples;
}

std::span<const float> buffer(const std::vector<float>& second, std::size_t index) {
  const std::size_t size = FRAMES_PER_BUFFER * CHANNELS;
  return std::span<const float>(second).subspan((index % 100) * size, size);
}

void report_real_time_factor(benchmark::State& state) {
  state.counters["rtf"] =
      benchmark::Counter(RECORDING_SECONDS, benchmark::Counter::kIsIterationInvariantRate |
                                                benchmark::Counter::kInvert);
  state.counters["x_realtime"] =
      benchmark::Counter(RECORDING_SECONDS, benchmark::Counter::kIsIterationInvariantRate);
}

// Everything the input callback does, segment files included.
void BM_CapturePath(benchmark::State& state) {
  const auto second = one_second_of_input();
  for (auto _ : state) {
    state.PauseTiming();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tarnwick-bench-XXXXXX").string();
    const std::filesystem::path folder = ::mkdtemp(pattern.data());
    auto channel = make_segment_channel();
    SharedSink sink(std::optional<SegmentedRecordingSink>(std::in_place, folder,
                                                          std::move(channel.sender), INPUT_RATE));
    state.ResumeTiming();

    for (std::size_t index = 0; index < BUFFERS; ++index) {
      write_capture_chunk(buffer(second, index), CHANNELS, sink);
    }
    if (!(**sink.lock())->finalize_current_segment()) state.SkipWithError("finalisation failed");

    state.PauseTiming();
    std::filesystem::remove_all(folder);
    state.ResumeTiming();
  }
  report_real_time_factor(state);
}
BENCHMARK(BM_CapturePath)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The stages on their own, without the file writes.
void BM_Downmix(benchmark::State& state) {
  const auto second = one_second_of_input();
  for (auto _ : state) {
    for (std::size_t index = 0; index < BUFFERS; ++index) {
      benchmark::DoNotOptimize(downmix_to_mono(buffer(second, index), CHANNELS));
    }
  }
  report_real_time_factor(state);
}
BENCHMARK(BM_Downmix)->Unit(benchmark::kMillisecond);

void BM_Resample(benchmark::State& state) {
  const std::vector<float> mono(FRAMES_PER_BUFFER, 0.25f);
  std::vector<float> output;
  for (auto _ : state) {
    LinearResampler resampler(INPUT_RATE);
    for (std::size_t index = 0; index < BUFFERS; ++index) {
      resampler.process(mono, output);
      benchmark::DoNotOptimize(output.data());
    }
  }
  report_real_time_factor(state);
}
BENCHMARK(BM_Resample)->Unit(benchmark::kMillisecond);

void BM_Convert(benchmark::State& state) {
  const std::vector<float> resampled(OUTPUT_SAMPLE_RATE / 100, 0.25f);
  std::vector<int16_t> converted(resampled.size());
  for (auto _ : state) {
    for (std::size_t index = 0; index < BUFFERS; ++index) {
      for (std::size_t i = 0; i < resampled.size(); ++i) converted[i] = float_to_i16(resampled[i]);
      benchmark::DoNotOptimize(converted.data());
    }
  }
  report_real_time_factor(state);
}
BENCHMARK(BM_Convert)->Unit(benchmark::kMillisecond);

void BM_SpeechAnalysis(benchmark::State& state) {
  const auto second = one_second_of_input();
  std::vector<int16_t> samples;
  for (std::size_t i = 0; i < OUTPUT_SAMPLE_RATE / 100; ++i) {
    samples.push_back(float_to_i16(second[i * 3 * CHANNELS]));
  }
  for (auto _ : state) {
    SpeechAnalyzer analyzer;
    for (std::size_t index = 0; index < BUFFERS; ++index) analyzer.feed(samples);
    benchmark::DoNotOptimize(analyzer.verdict());
  }
  report_real_time_factor(state);
}
BENCHMARK(BM_SpeechAnalysis)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
