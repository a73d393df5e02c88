// What the tests of the copy share: the data folders (the source tree, and
// the build's models of every size where the tool's build wrote them), our
// own speech as a recording, and the sound of a score.
#pragma once

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tractus/score.hpp"
#include "tractus/speakers.hpp"
#include "tractus/speech.hpp"
#include "tractus/synthesis.hpp"

namespace tractus::copy::test {

inline std::vector<std::filesystem::path> data_folders() {
  return {std::filesystem::path(TRACTUS_SOURCE_DIR), std::filesystem::path(TRACTUS_SIZE_MODELS)};
}

constexpr int recording_rate = 16000;

/// The sound of `score` at the recording rate, its peak scaled to 0.9 as
/// the tool writes it.
inline std::vector<float> sound_of(const utterance::Score& score,
                                   const std::vector<std::filesystem::path>& folders) {
  utterance::ScoreMatrices matrices(score, utterance::nasal_tract_for(score, folders));
  synthesis::SynthesisInput input = matrices.input();
  input.rate_hz = recording_rate;
  synthesis::Synthesiser synthesiser;
  std::vector<float> signal = synthesiser.synthesise(input);
  float peak = 0.0f;
  for (const float value : signal) peak = std::max(peak, std::abs(value));
  for (float& value : signal) value *= 0.9f / peak;
  return signal;
}

/// `text` as `tractus say` speaks it with the speaker `name`.
inline std::vector<float> spoken(const std::string& text, const std::string& name = "male") {
  const utterance::SpeakerModel speaker = utterance::find_speaker(name, data_folders());
  std::vector<std::filesystem::path> folders = speaker.data_folders;
  folders.emplace_back(TRACTUS_SOURCE_DIR);
  utterance::Speaker voice(folders);
  utterance::SpeechSettings settings;
  utterance::use_speaker_voice(speaker, settings);
  return sound_of(voice.score(text, settings), folders);
}

}  // namespace tractus::copy::test
