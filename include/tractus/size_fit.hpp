// The size of a talker's vocal tract, fitted: among models of speakers of
// several sizes (written by the model generator between the child and the
// adult male), the size at which the articulatory fits of all the talker's
// vowels together cost least.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "tractus/inversion.hpp"

namespace tractus::inversion {

/// A speaker model of one size: the folders that hold its data/.
struct SizedModel {
  double size = 1.0;  ///< its neutral tract's length relative to the adult male's
  std::vector<std::filesystem::path> data_folders;
};

/// Measured F1-F3 (Hz) of one vowel of the talker.
struct VowelFormants {
  std::string name;
  std::array<double, fitted_formant_count> targets_hz{};
};

/// How one model's total cost is made of its vowels' fit costs.
enum class VowelCostTotal {
  sum,     ///< every vowel counts
  median,  ///< the middle vowel's (the mean of the two middle ones for an
           ///< even count): a vowel measured wrong, which no size of the
           ///< talker fits, does not decide the size
};

struct SizeFitResult {
  /// The estimate: the least of the models' total costs, refined between
  /// the models beside it by the parabola through the three; at the first
  /// or last model, that model's size.
  double size = 0.0;
  std::size_t nearest_model = 0;  ///< index of the model of least total cost
  /// Per model, the total of the fit costs of all the vowels (their sum or
  /// median, as asked).
  std::vector<double> model_costs;
  /// Each vowel's fit with the nearest model, in the order given.
  std::vector<FitResult> vowels;
};

/// Fits every vowel with every model (the fits spread over `thread_count`
/// threads, 0: one per core) under `settings`, each model's fits with its
/// own size as `speaker_size`, and estimates the talker's size from the
/// models' total costs (`total`). Deterministic: the same inputs give the same result bit for
/// bit, whatever the thread count. Throws std::invalid_argument when there
/// is no model or no vowel, when the sizes are not finite, above 0 and
/// strictly ascending, or when `fit_formants` refuses a vowel or the
/// settings; analysis::AnalysisError when a model's data files refuse the
/// analysis.
[[nodiscard]] SizeFitResult fit_speaker_size(std::span<const SizedModel> models,
                                             std::span<const VowelFormants> vowels,
                                             const FitSettings& settings = {},
                                             std::size_t thread_count = 0,
                                             VowelCostTotal total = VowelCostTotal::sum);

}  // namespace tractus::inversion
