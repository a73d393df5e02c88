/*
 * Turns a request into a labelled score and a score into samples, keeping what it reads for each
 * speaker so that later requests reuse it. A call to say runs labelled_score, which checks the
 * request, applies prosody where there is text and times the labels; synthesise then renders that
 * score, and the signal is scaled to the output peak unless raw is set. Data is loaded at first
 * need under locks. The speaker map's lock is released before an entry's is taken, and the lock on
 * the shared English data is taken last, inside the entry's.
 */
#include "tractus/speech_session.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "messages.hpp"
#include "tractus/prosody.hpp"
#include "tractus/score_file.hpp"
#include "tractus/text.hpp"

namespace tractus::utterance {

namespace fs = std::filesystem;

namespace {

// One speaker of the session: what it is and what has been read of it.
struct SpeakerEntry {
  SpeakerModel model;
  std::vector<fs::path> folders;  // its own, then the shared ones
  // The model and folders above are filled in before the entry enters the map and only read
  // afterwards, so they are read without this lock.
  std::mutex mutex;               // guards what follows
  std::unique_ptr<Speaker> speech;
  std::optional<PresetTable> presets;
  std::optional<std::vector<TubeSection>> nose;
  // The English data its texts are read with, found at its first text.
  std::shared_ptr<const TextReader> reader;
  std::shared_ptr<const ProsodyModel> prosody;
};

// A file of the English data as the loaders find it among the folders;
// none where no folder has it, so that the loader refuses.
fs::path found_file(const std::vector<fs::path>& folders, std::string_view relative_path) {
  return find_data_file(folders, relative_path).value_or(fs::path());
}

// The end of the sound a score makes: where the voicing has faded out.
double sound_end_ms(const Score& score) {
  // The later of the two glottal tracks' last breakpoints; 0 when both are empty.
  double end = 0.0;
  for (const auto* track : {&score.TAg0, &score.TAgP}) {
    if (!track->empty()) end = std::max(end, track->back().time_ms);
  }
  return end;
}

}  // namespace

bool scale_to_output_peak(std::span<float> signal) {
  float peak = 0.0f;
  for (const float sample : signal) peak = std::max(peak, std::abs(sample));
  // An empty or all-zero signal has peak 0 and would divide by zero below; it is left as it is,
  // and so is one with an infinite sample. The false returned here becomes `silent` in say.
  if (!(peak > 0.0f) || !std::isfinite(peak)) return false;
  const double gain = static_cast<double>(output_peak) / peak;
  for (float& sample : signal) sample = static_cast<float>(sample * gain);
  return true;
}

struct SpeechSession::State {
  std::vector<fs::path> shared;
  std::mutex mutex;  // guards `speakers`
  // Entries are never removed, and each lives behind its own pointer, so a reference from entry()
  // stays valid after the lock is released. std::less<> lets a string_view be looked up without
  // building a string.
  std::map<std::string, std::unique_ptr<SpeakerEntry>, std::less<>> speakers;
  // The text readers and prosody models read, by the files they were read
  // from, so that speakers who share the files share one copy.
  std::mutex text_mutex;  // guards what follows
  std::map<std::pair<fs::path, fs::path>, std::shared_ptr<const TextReader>> readers;
  std::map<fs::path, std::shared_ptr<const ProsodyModel>> prosody_models;

  // Gives the entry its reader and prosody at its first text; later texts
  // use them without looking at the files again.
  void find_english_data(SpeakerEntry& entry) {
    // The caller already holds the entry's mutex, which guards the two fields written here; this
    // lock guards the maps shared between speakers. It is held while loading, so two speakers who
    // share files cannot both read them.
    const std::lock_guard lock(text_mutex);
    if (!entry.reader) {
      // The key is the pair of files found, so a speaker with a dictionary of its own gets its own
      // reader even if the letter-to-sound file is shared. A new key starts as a null pointer; if
      // loading throws, it stays null and the next text tries again.
      auto& reader = readers[{found_file(entry.folders, dictionary_file),
                              found_file(entry.folders, letter_to_sound_file)}];
      if (!reader) reader = std::make_shared<const TextReader>(entry.folders);
      entry.reader = reader;
    }
    if (!entry.prosody) {
      auto& model = prosody_models[found_file(entry.folders, prosody_file)];
      if (!model) model = std::make_shared<const ProsodyModel>(ProsodyModel::load(entry.folders));
      entry.prosody = model;
    }
  }

  // The speaker's entry, made at its first use.
  SpeakerEntry& entry(std::string_view name) {
    const std::lock_guard lock(mutex);
    if (const auto found = speakers.find(name); found != speakers.end()) return *found->second;
    auto made = std::make_unique<SpeakerEntry>();
    // Looked up before anything is stored, so a name refused by an exception here leaves no entry
    // behind.
    made->model = find_speaker(name, shared);
    made->folders = made->model.data_folders;
    // The speaker's own folders keep their place at the front, and a shared folder already among
    // them is not repeated: own A, B with shared B, C gives A, B, C.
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

// Loads the presets at the first call and hands out a copy, so the caller can use it after the
// lock is gone.
PresetTable SpeechSession::presets(std::string_view speaker) {
  SpeakerEntry& entry = state_->entry(speaker);
  const std::lock_guard lock(entry.mutex);
  if (!entry.presets) entry.presets = PresetTable::load(entry.folders);
  return *entry.presets;
}

HeldVoice SpeechSession::held_voice(std::string_view speaker) {
  SpeakerEntry& entry = state_->entry(speaker);
  SpeechSettings settings;
  use_speaker_voice(entry.model, settings);
  const std::lock_guard lock(entry.mutex);
  if (!entry.speech) entry.speech = std::make_unique<Speaker>(entry.folders);
  return utterance::held_voice(entry.speech->phonemes(), settings);
}

void SpeechSession::check(const SayRequest& request) {
  // All four checks run while the list is built, and the first problem in list order is thrown.
  // The transition is not checked here, because its limit depends on the vowel's length, which may
  // come from the speaker's table; check_speech_settings does that.
  for (const auto& problem :
       {tempo_problem(request.tempo), rate_problem(request.rate_hz),
        sections_problem(request.sections),
        request.vowel_ms ? vowel_ms_problem(*request.vowel_ms) : std::nullopt}) {
    if (problem) throw SpeechError(*problem);
  }
  check_f0_contour(request.f0);
  if (request.text && !request.phonemes.empty()) {
    throw SpeechError(std::string(messages::phonemes_and_text));
  }
  if (request.text && request.vowel_ms) {
    throw SpeechError(std::string(messages::vowel_ms_with_text));
  }
}

LabelledScore SpeechSession::labelled_score(const SayRequest& request, TextSink& trace,
                                            TextSink& process_output) {
  check(request);
  SpeakerEntry& entry = state_->entry(request.speaker);
  SpeechSettings settings;
  // The speaker's voice goes in first, so that the request's own fields are written over it.
  use_speaker_voice(entry.model, settings);
  settings.voice = request.voice;
  settings.f0 = request.f0;
  settings.tempo = request.tempo;
  settings.vowel_ms = request.vowel_ms;
  settings.transition_ms = request.transition_ms;
  // The cast drops nothing, since check has refused fractions.
  settings.sections = static_cast<int>(request.sections);
  // Held until the return, so scores for one speaker are built one after another, while other
  // speakers' can be built at the same time.
  const std::lock_guard lock(entry.mutex);
  if (!entry.speech) entry.speech = std::make_unique<Speaker>(entry.folders);
  const PhonemeTable& table = entry.speech->phonemes();
  std::optional<SpokenText> spoken;
  if (request.text) {
    state_->find_english_data(entry);
    ProsodySettings prosody_settings = prosody_settings_of(entry.model);
    prosody_settings.tempo = request.tempo;
    spoken =
        apply_prosody(entry.reader->read(*request.text), table, *entry.prosody, prosody_settings);
    // Breakpoints given in the request win over those the prosody made. This comes before the
    // score is built, so the score and the returned f0 both use the chosen contour.
    if (settings.f0.empty()) settings.f0 = spoken->f0;
  }
  const std::vector<SpokenPhoneme> phonemes =
      spoken ? spoken->phonemes : entry.speech->read(request.phonemes);
  LabelledScore labelled;
  labelled.score = entry.speech->score(phonemes, settings, trace, process_output);
  // Timed from the same phonemes and settings as the score, so that the labels line up with the
  // sound; a change to either between the two calls would shift them apart.
  const std::vector<PhonemeTiming> timings = phoneme_timings(phonemes, table, settings);
  const double end_ms = sound_end_ms(labelled.score);
  labelled.labels = spoken ? text_labels(*spoken, timings, end_ms)
                           : phoneme_labels(phonemes, timings, table, end_ms);
  labelled.phonemes = write_timed_phonemes(phonemes, timings);
  labelled.f0 = settings.f0;
  return labelled;
}

Score SpeechSession::score(const SayRequest& request, TextSink& trace, TextSink& process_output) {
  return labelled_score(request, trace, process_output).score;
}

std::vector<float> SpeechSession::synthesise(const Score& score, int rate_hz,
                                             std::string_view speaker,
                                             const synthesis::ProgressCallback& progress) {
  // The speaker is known, or refused, whether or not its nose is needed.
  SpeakerEntry& entry = state_->entry(speaker);
  std::vector<TubeSection> nose;
  // The nose is read only for a score that opens the port. It is copied out under the lock, which
  // ends with this block, so the long synthesis does not hold up other requests for the speaker.
  if (opens_port(score)) {
    const std::lock_guard lock(entry.mutex);
    if (!entry.nose) entry.nose = load_nasal_tract(entry.folders);
    nose = *entry.nose;
  }
  const ScoreMatrices matrices(score, std::move(nose));
  synthesis::SynthesisInput input = matrices.input();
  input.rate_hz = rate_hz;
  // A refusal names a matrix and a column; it is thrown again as ScoreRefused with the matching
  // place in the score, or with the plain message when no place is found.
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
  LabelledScore labelled = labelled_score(request, trace, process_output);
  // Moved out of `labelled`, so the synthesis below must read speech.score.
  speech.score = std::move(labelled.score);
  speech.labels = std::move(labelled.labels);
  speech.phonemes = std::move(labelled.phonemes);
  speech.rate_hz = static_cast<int>(request.rate_hz);
  speech.signal = synthesise(speech.score, speech.rate_hz, request.speaker, progress);
  // With raw set the samples keep the level of the synthesis and `silent` is not touched.
  if (!request.raw) speech.silent = !scale_to_output_peak(speech.signal);
  return speech;
}

}  // namespace tractus::utterance
