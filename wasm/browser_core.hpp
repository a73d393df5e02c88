// The core in the browser: the speakers' data read once from the module's
// file system, and the analysis of the page (browser_core.cpp), which the
// live sound of the page (live_sound.cpp) draws on too.
#pragma once

#include <emscripten/val.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tractus/analysis.hpp"
#include "tractus/presets.hpp"
#include "tractus/speakers.hpp"
#include "tractus/speech.hpp"
#include "tractus/tube_section.hpp"

namespace tractus::browser {

/// What the page needs of one speaker, read once: the data files of the
/// analysis, the presets and the speech data.
struct SpeakerCore {
  SpeakerCore(utterance::SpeakerModel speaker_model, analysis::AnalysisData analysis_data)
      : model(std::move(speaker_model)), data(std::move(analysis_data)), evaluator(data) {}

  utterance::SpeakerModel model;
  analysis::AnalysisData data;
  analysis::AnalysisEvaluator evaluator;
  utterance::PresetTable presets;
  std::vector<std::string> preset_names;  ///< in file order
  utterance::PhonemeTable phonemes;       ///< its voices and glottal gestures
  std::vector<TubeSection> nasal_tract;   ///< nostrils first
};

/// The speakers found in the module's data folder and the analysis of
/// their shapes. Nothing it does ends the module: every refusal comes back
/// as text.
class BrowserCore {
 public:
  BrowserCore();

  /// The data-file readers' messages, and why a speaker was left out.
  [[nodiscard]] std::string messages() const { return messages_; }

  /// JSON text: [{"name", "size", "voice": {"f0_start_hz", "f0_end_hz"},
  /// "voices": [names]}], the speakers in the order of speaker_names.
  [[nodiscard]] std::string speakers() const;

  /// JSON text: [{"name", "p3cfg": [8 values], "formants_hz": [...]}] in
  /// file order; {"error": reason} for a speaker not found. The last
  /// analysis stays as it was.
  [[nodiscard]] std::string presets(const std::string& name);

  /// Analyses the shape `p3cfg` (7 parameters and the nasal coupling area)
  /// of the speaker with the switches `tractcfg` (4) and the usual
  /// constants. Returns "" and keeps the result for result(), or the
  /// reason of the refusal (the last result is then dropped).
  std::string analyse(const std::string& name, const emscripten::val& tractcfg,
                      const emscripten::val& p3cfg);

  /// The last result as typed views of single-precision values (null when
  /// the last call was refused): area_function [area, length] per section,
  /// glottis first; transfer_frequencies and transfer_levels; formants,
  /// bandwidths and amplitudes; inner and outer outline [x, y] per point,
  /// larynx to lips; lips [half width, half height]; and the constants
  /// phycons of the analysis (double precision).
  [[nodiscard]] emscripten::val result() const;

  /// The speaker of `name`, or null.
  [[nodiscard]] const SpeakerCore* speaker(const std::string& name) const;
  /// "speaker '<name>' is not in the module; available: ..."
  [[nodiscard]] std::string unknown(const std::string& name) const;

 private:
  void load_speaker(const std::string& name);
  SpeakerCore* find(const std::string& name);

  std::map<std::string, std::unique_ptr<SpeakerCore>, std::less<>> speakers_;
  std::string messages_;
  analysis::AnalysisResult result_;
  std::array<float, 2> lips_{};  ///< the lip values side by side, for one view
  bool analysed_ = false;
};

/// The numbers of a JavaScript array into `values`, or why they cannot be:
/// the core's own words for a count or a value it refuses.
std::optional<std::string> read_numbers(const emscripten::val& list, std::string_view name,
                                        std::span<double> values);

}  // namespace tractus::browser
