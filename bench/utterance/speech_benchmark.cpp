// Speed of speech from a phoneme string: the score alone, and text to
// signal with the vowel targets analysed, as `tractus say` runs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "tractus/score.hpp"
#include "tractus/speech.hpp"
#include "tractus/synthesis.hpp"

namespace tractus::utterance {
namespace {

// About 30 s of speech with every class of sound.
std::string ten_seconds() {
  const std::string phrase =
      "HH AH0 L OW1 _ DH AH0 S K AY1 IH1 Z B L UW1 AE1 N D W AY1 D _ "
      "CH IH1 P S AH0 D JH AE1 M ZH ER1 V EY1 F OY1 L R AW1 NG T IY1 G AA1~ TH _ ";
  std::string text;
  for (int i = 0; i < 4; ++i) text += phrase;
  return text;
}

double seconds_of(const Score& score) { return score.TAg0.back().time_ms / 1000.0; }

// The score of a text whose vowel targets are already analysed.
void BM_speech_score(benchmark::State& state) {
  const std::string text = ten_seconds();
  Speaker speaker({std::filesystem::path(TRACTUS_SOURCE_DIR)});
  const Score first = speaker.score(text);
  for (auto _ : state) benchmark::DoNotOptimize(speaker.score(text));
  state.counters["speech_s"] = seconds_of(first);
}
BENCHMARK(BM_speech_score)->Unit(benchmark::kMillisecond);

// Text to signal on a new speaker: data files read, targets analysed, the
// score built and synthesised with the nasal tract its nasals open.
void BM_say_text(benchmark::State& state) {
  const std::string text = ten_seconds();
  double speech_s = 0.0;
  for (auto _ : state) {
    Speaker speaker({std::filesystem::path(TRACTUS_SOURCE_DIR)});
    const Score score = speaker.score(text);
    const ScoreMatrices matrices(
        score, nasal_tract_for(score, {std::filesystem::path(TRACTUS_SOURCE_DIR)}));
    benchmark::DoNotOptimize(synthesis::Synthesiser().synthesise(matrices.input()));
    speech_s = seconds_of(score);
  }
  state.counters["speech_s"] = speech_s;
  // Seconds of speech per second of computing.
  state.counters["times_real_time"] =
      benchmark::Counter(speech_s, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_say_text)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tractus::utterance

BENCHMARK_MAIN();
