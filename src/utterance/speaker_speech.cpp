// A speaker's speech: the data files read once, each vowel target analysed
// once, a text's score built from them.
#include <algorithm>

#include "tractus/input_policy.hpp"
#include "tractus/speech.hpp"

namespace tractus::utterance {

// What a Speaker keeps between calls. The shapes start empty and grow by one entry for each preset
// first needed, which later scores reuse.
struct Speaker::State {
  PresetTable presets;
  PhonemeTable table;
  analysis::Analysis analysis;
  std::map<std::string, VowelShape> shapes;
};

// The three loads run in the order written, and an exception from any of them leaves no Speaker
// behind.
Speaker::Speaker(const std::vector<std::filesystem::path>& data_folders)
    : state_(std::make_unique<State>(State{PresetTable::load(data_folders),
                                           PhonemeTable::load(data_folders),
                                           analysis::Analysis(data_folders),
                                           {}})) {}

// Defined here because destroying the state needs the full definition of State.
Speaker::~Speaker() = default;

const PhonemeTable& Speaker::phonemes() const { return state_->table; }

const PresetTable& Speaker::presets() const { return state_->presets; }

std::vector<SpokenPhoneme> Speaker::read(std::string_view text) const {
  return read_phonemes(text, state_->table, state_->presets.names());
}

// Analyses the presets that these phonemes need and that have no shape yet, then builds the score.
// The two sinks are handed to the analysis alone, so a call whose shapes are all known sends them
// nothing.
Score Speaker::score(const std::vector<SpokenPhoneme>& phonemes, const SpeechSettings& settings,
                     TextSink& trace, TextSink& process_output) {
  for (const std::string& name : presets_needed(phonemes, state_->table)) {
    if (state_->shapes.contains(name)) continue;
    analysis::AnalysisInput input;
    std::copy(analysis::default_tractcfg.begin(), analysis::default_tractcfg.end(),
              input.tractcfg.begin());
    std::copy(analysis::default_phycons.begin(), analysis::default_phycons.end(),
              input.phycons.begin());
    input.p3cfg = state_->presets.find(name);
    // The right side is evaluated before the entry is made, so an analysis that throws leaves no
    // empty shape to be taken for a finished one.
    state_->shapes[name] =
        analysis::analyse_shape(state_->analysis, input, trace, process_output).area_function;
  }
  return build_speech_score(phonemes, state_->table, state_->shapes, settings);
}

Score Speaker::score(std::string_view text, const SpeechSettings& settings, TextSink& trace,
                     TextSink& process_output) {
  return score(read(text), settings, trace, process_output);
}

// For callers that don't want the analysis text: both sinks discard it, and the shapes are still
// kept for later calls.
Score Speaker::score(std::string_view text, const SpeechSettings& settings) {
  NullSink trace;
  NullSink process_output;
  return score(text, settings, trace, process_output);
}

}  // namespace tractus::utterance
