#include "tractus/speech_session.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "messages.hpp"
#include "tractus/score_file.hpp"

namespace tractus::utterance {

namespace fs = std::filesystem;

namespace {

// One speaker of the session: what it is and what has been read of it.
struct SpeakerEntry {
  SpeakerModel model;
  std::vector<fs::path> folders;  // its own, then the shared ones
  std::mutex mutex;               // guards what follows
  std::unique_ptr<Speaker> speech;
  std::optional<PresetTable> presets;
  std::optional<std::vector<TubeSection>> nose;
};

}  // namespace

bool scale_to_output_peak(std::span<float> signal) {
  float peak = 0.0f;
  for (const float sample : signal) peak = std::max(peak, std::abs(sample));
  if (!(peak > 0.0f) || !std::isfinite(peak)) return false;
  const double gain = static_cast<double>(output_peak) / peak;
  for (float& sample : signal) sample = static_cast<float>(sample * gain);
  return true;
}

struct SpeechSession::State {
  std::vector<fs::path> shared;
  std::mutex mutex;  // guards `speakers`
  std::map<std::string, std::unique_ptr<SpeakerEntry>, std::less<>> speakers;

  // The speaker's entry, made at its first use.
  SpeakerEntry& entry(std::string_view name) {
    const std::lock_guard lock(mutex);
    if (const auto found = speakers.find(name); found != speakers.end()) return *found->second;
    auto made = std::make_unique<SpeakerEntry>();
    made->model = find_speaker(name, shared);
    made->folders = made->model.data_folders;
    for (const fs::path& folder : shared) {
      if (std::find(made->folders.begin(), made->folders.end(), folder) == made->folders.end()) {
        made->folders.push_back(folder);
      }
    }
    return *speakers.emplace(std::string(name), std::move(made)).first->second;
  }
};

SpeechSession::SpeechSession(std::vector<fs::path> shared_data_folders)
    : state_(std::make_unique<State>()) {
  state_->shared = std::move(shared_data_folders);
}

SpeechSession::~SpeechSession() = default;

SpeakerModel SpeechSession::speaker(std::string_view name) { return state_->entry(name).model; }

std::vector<fs::path> SpeechSession::data_folders(std::string_view speaker) {
  return state_->entry(speaker).folders;
}

PresetTable SpeechSession::presets(std::string_view speaker) {
  SpeakerEntry& entry = state_->entry(speaker);
  const std::lock_guard lock(entry.mutex);
  if (!entry.presets) entry.presets = PresetTable::load(entry.folders);
  return *entry.presets;
}

void SpeechSession::check(const SayRequest& request) {
  for (const auto& problem :
       {tempo_problem(request.tempo), rate_problem(request.rate_hz),
        sections_problem(request.sections),
        request.vowel_ms ? vowel_ms_problem(*request.vowel_ms) : std::nullopt}) {
    if (problem) throw SpeechError(*problem);
  }
  check_f0_contour(request.f0);
}

Score SpeechSession::score(const SayRequest& request, TextSink& trace, TextSink& process_output) {
  check(request);
  SpeakerEntry& entry = state_->entry(request.speaker);
  SpeechSettings settings;
  use_speaker_voice(entry.model, settings);
  settings.voice = request.voice;
  settings.f0 = request.f0;
  settings.tempo = request.tempo;
  settings.vowel_ms = request.vowel_ms;
  settings.transition_ms = request.transition_ms;
  settings.sections = static_cast<int>(request.sections);
  const std::lock_guard lock(entry.mutex);
  if (!entry.speech) entry.speech = std::make_unique<Speaker>(entry.folders);
  return entry.speech->score(request.phonemes, settings, trace, process_output);
}

std::vector<float> SpeechSession::synthesise(const Score& score, int rate_hz,
                                             std::string_view speaker,
                                             const synthesis::ProgressCallback& progress) {
  // The speaker is known, or refused, whether or not its nose is needed.
  SpeakerEntry& entry = state_->entry(speaker);
  std::vector<TubeSection> nose;
  if (opens_port(score)) {
    const std::lock_guard lock(entry.mutex);
    if (!entry.nose) entry.nose = load_nasal_tract(entry.folders);
    nose = *entry.nose;
  }
  const ScoreMatrices matrices(score, std::move(nose));
  synthesis::SynthesisInput input = matrices.input();
  input.rate_hz = rate_hz;
  try {
    return synthesis::Synthesiser().synthesise(input, progress);
  } catch (const synthesis::InputRefused& refused) {
    const std::string place = score_place(refused.matrix(), refused.column());
    const std::string message =
        place.empty()
            ? std::string(refused.what())
            : messages::refused_at(refused.what(), refused.matrix(), refused.column(), place);
    throw ScoreRefused(message, refused.matrix(), refused.column(), place);
  }
}

Speech SpeechSession::say(const SayRequest& request, TextSink& trace, TextSink& process_output,
                          const synthesis::ProgressCallback& progress) {
  Speech speech;
  speech.score = score(request, trace, process_output);
  speech.rate_hz = static_cast<int>(request.rate_hz);
  speech.signal = synthesise(speech.score, speech.rate_hz, request.speaker, progress);
  if (!request.raw) speech.silent = !scale_to_output_peak(speech.signal);
  return speech;
}

}  // namespace tractus::utterance
