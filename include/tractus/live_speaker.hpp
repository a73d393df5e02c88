// A speaker played live: the shape of the tract as the seven articulatory
// parameters and the nasal coupling area, analysed into the area function
// that the live synthesiser takes; the voice qualities of the phoneme
// table scaled to the speaker's vocal folds; F0 and voicing.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tractus/analysis.hpp"
#include "tractus/live_synthesis.hpp"
#include "tractus/speakers.hpp"
#include "tractus/speech.hpp"
#include "tractus/tube_section.hpp"

namespace tractus::utterance {

struct LiveSpeakerSettings {
  int rate_hz = 44100;  ///< one of synthesis::offered_rates_hz
  int sections = 17;    ///< tract sections of the synthesis, 2 to synthesis::max_sections
};

/// The area function of `sections` sections of equal length that a
/// synthesis takes for an analysed area function (glottis first): the mean
/// area over each stretch, as the scores of the speech layer take it, and
/// the length of the whole divided among them, in single precision.
void synthesis_sections(std::span<const TubeSection> area_function,
                        std::span<TubeSection> sections);

/// One speaker, sounding live. Every change returns the reason it is
/// refused, or nothing; a refused change leaves the sound as it was.
/// `render` allocates nothing and throws nothing (see
/// synthesis::LiveSynthesiser); the analysis of a new shape runs in
/// `set_shape`.
class LiveSpeaker {
 public:
  /// The speaker `model` with its analysis data, its nasal tract (nostrils
  /// first) and the phoneme table whose voices it speaks with. It starts
  /// with the shape `p3cfg` (seven parameters and the nasal coupling
  /// area), the voice `voice`, the speaker's first F0 and voicing off.
  /// Throws std::invalid_argument with the reason of a refused setting,
  /// shape or voice.
  LiveSpeaker(const SpeakerModel& model, const analysis::AnalysisData& data,
              std::span<const TubeSection> nasal_tract, const PhonemeTable& table,
              std::span<const double> p3cfg, std::string_view voice = "modal",
              const LiveSpeakerSettings& settings = {});

  /// The shape of eight values: P1..P7 (standard deviations, within the
  /// analysis' range) and the nasal coupling area (cm^2, at least 0), which
  /// opens the velopharyngeal port by as much. The tract and the port reach
  /// it over `transition`.
  [[nodiscard]] std::optional<std::string> set_shape(std::span<const double> p3cfg,
                                                     synthesis::Transition transition = {});
  /// A voice of the phoneme table ("modal", "breathy", "pressed").
  [[nodiscard]] std::optional<std::string> set_voice(std::string_view name,
                                                     synthesis::Transition transition = {});
  [[nodiscard]] std::optional<std::string> set_f0(double hz, synthesis::Transition transition = {});
  /// Starts or stops the voice over the onset time of the phoneme table's
  /// glottis, along a half cosine.
  void set_voicing(bool on);

  /// The next samples, at the settings' rate.
  void render(std::span<float> block) noexcept { synthesiser_.render(block); }

  [[nodiscard]] const synthesis::LiveSynthesiser& synthesiser() const { return synthesiser_; }
  /// The analysis of the latest shape taken.
  [[nodiscard]] const analysis::AnalysisResult& analysis() const { return result_; }

 private:
  // The controls of a shape, or why it is refused.
  std::optional<std::string> analyse(std::span<const double> p3cfg);

  analysis::AnalysisEvaluator evaluator_;
  analysis::AnalysisResult result_;
  std::vector<TubeSection> sections_;
  PhonemeTable table_;
  double vocal_fold_length_ = 1.0;
  int onset_samples_ = 0;
  synthesis::LiveSynthesiser synthesiser_;
};

}  // namespace tractus::utterance
