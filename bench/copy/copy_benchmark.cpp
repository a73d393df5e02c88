// Speed of the copy of a recording on one core: 1 s and 60 s of our own
// speech (16 kHz), the speaker found from it, every voiced frame fitted.
// Run it pinned (taskset -c N) for figures to compare. The copy's times are
// wall-clock times: the size fit runs on a worker thread of its own while
// the calling thread waits.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tractus/copy.hpp"
#include "tractus/score.hpp"
#include "tractus/speech.hpp"
#include "tractus/synthesis.hpp"

namespace tractus::copy {
namespace {

constexpr int rate_hz = 16000;

std::vector<std::filesystem::path> data_folders() {
  return {std::filesystem::path(TRACTUS_SOURCE_DIR), std::filesystem::path(TRACTUS_SIZE_MODELS)};
}

// `seconds` of speech: a phrase of about 6.4 s with stops, fricatives,
// nasals and glides, spoken once and repeated. (The phrase leaves out the
// affricates, whose releases the synthesis can make click far above the
// vowels; a click that loud leaves the rest of a recording near silence.)
std::vector<float> speech(double seconds) {
  const std::string phrase =
      "HH AH0 L OW1 _ DH AH0 S K AY1 IH1 Z B L UW1 AE1 N D W AY1 D _ "
      "M AY1 V EY1 F OY1 L R AW1 NG T IY1 G AA1~ TH _ ";
  const std::filesystem::path source(TRACTUS_SOURCE_DIR);
  utterance::Speaker speaker({source});
  const utterance::Score score = speaker.score(phrase);
  utterance::ScoreMatrices matrices(score, utterance::nasal_tract_for(score, {source}));
  synthesis::SynthesisInput input = matrices.input();
  input.rate_hz = rate_hz;
  synthesis::Synthesiser synthesiser;
  const std::vector<float> spoken = synthesiser.synthesise(input);
  float peak = 0.0f;
  for (const float value : spoken) peak = std::max(peak, std::abs(value));
  std::vector<float> signal(static_cast<std::size_t>(seconds * rate_hz));
  for (std::size_t i = 0; i < signal.size(); ++i) {
    signal[i] = 0.9f * spoken[i % spoken.size()] / peak;
  }
  return signal;
}

void BM_copy(benchmark::State& state) {
  const auto seconds = static_cast<double>(state.range(0));
  const std::vector<float> recording = speech(seconds);
  CopySettings settings;
  settings.threads = 1;
  std::size_t voiced = 0;
  for (auto _ : state) {
    const CopyResult copy = copy_recording(recording, rate_hz, data_folders(), settings);
    voiced = static_cast<std::size_t>(std::count_if(
        copy.frames.begin(), copy.frames.end(),
        [](const CopyFrame& frame) { return frame.label == recording::FrameLabel::voiced; }));
  }
  state.counters["speech_s"] = seconds;
  state.counters["voiced_frames"] = static_cast<double>(voiced);
  state.counters["real_time_factor"] =
      benchmark::Counter(seconds * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_copy)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_copy)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The analysis of the recording alone.
void BM_analyse_recording(benchmark::State& state) {
  const std::vector<float> recording = speech(static_cast<double>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(recording::analyse_recording(recording, rate_hz));
}
BENCHMARK(BM_analyse_recording)->Arg(1)->Arg(60)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tractus::copy

BENCHMARK_MAIN();
