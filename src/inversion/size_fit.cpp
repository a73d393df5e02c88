#include "tractus/size_fit.hpp"

#include <algorithm>
#include <cmath>
#include <future>
#include <stdexcept>
#include <vector>

#include "messages.hpp"
#include "tractus/thread_pool.hpp"

namespace tractus::inversion {

namespace {

void check_models(std::span<const SizedModel> models) {
  if (models.empty()) throw std::invalid_argument(std::string(messages::no_size_models));
  double smaller = 0.0;
  for (const SizedModel& model : models) {
    if (!std::isfinite(model.size) || !(model.size > smaller)) {
      throw std::invalid_argument(std::string(messages::sizes_not_ascending));
    }
    smaller = model.size;
  }
}

// The size where the parabola through the costs of models j - 1, j and j + 1
// is least, kept within their sizes. The models need not be evenly spaced.
double refined_size(std::span<const SizedModel> models, std::span<const double> costs,
                    std::size_t j) {
  if (j == 0 || j + 1 == models.size()) return models[j].size;
  const double a = models[j - 1].size;
  const double b = models[j].size;
  const double c = models[j + 1].size;
  const double fa = costs[j - 1];
  const double fb = costs[j];
  const double fc = costs[j + 1];
  const double numerator = (b - a) * (b - a) * (fb - fc) - (b - c) * (b - c) * (fb - fa);
  const double denominator = (b - a) * (fb - fc) - (b - c) * (fb - fa);
  // fb is the least of the three, so the parabola opens upward unless all
  // three lie on a line (equal costs): then b itself.
  if (!(denominator != 0.0)) return b;
  return std::clamp(b - 0.5 * numerator / denominator, a, c);
}

// A model's total cost: summed in the vowels' order, so that it does not
// depend on threads; the median of the costs sorted.
double total_of(std::vector<double> costs, VowelCostTotal total) {
  if (total == VowelCostTotal::sum) {
    double sum = 0.0;
    for (const double cost : costs) sum += cost;
    return sum;
  }
  std::sort(costs.begin(), costs.end());
  const std::size_t middle = costs.size() / 2;
  return costs.size() % 2 == 1 ? costs[middle] : 0.5 * (costs[middle - 1] + costs[middle]);
}

}  // namespace

SizeFitResult fit_speaker_size(std::span<const SizedModel> models,
                               std::span<const VowelFormants> vowels, const FitSettings& settings,
                               std::size_t thread_count, VowelCostTotal total) {
  check_models(models);
  if (vowels.empty()) throw std::invalid_argument(std::string(messages::no_vowels));

  // Every model with every vowel, each fit on its own; their results are
  // gathered in a fixed order, so that the sums do not depend on threads.
  const std::size_t fit_count = models.size() * vowels.size();
  std::vector<std::future<FitResult>> fits;
  fits.reserve(fit_count);
  {
    ThreadPool pool(worker_count(thread_count, fit_count));
    for (const SizedModel& model : models) {
      FitSettings model_settings = settings;
      model_settings.speaker_size = model.size;
      for (const VowelFormants& vowel : vowels) {
        fits.push_back(pool.submit([&model, &vowel, model_settings] {
          try {
            return fit_formants(model.data_folders, vowel.targets_hz, model_settings);
          } catch (const std::invalid_argument& refusal) {
            throw std::invalid_argument(messages::vowel_refused(vowel.name, refusal.what()));
          }
        }));
      }
    }
  }  // every fit has run

  SizeFitResult result;
  std::vector<FitResult> all;
  all.reserve(fit_count);
  for (std::future<FitResult>& fit : fits) all.push_back(fit.get());
  for (std::size_t m = 0; m < models.size(); ++m) {
    std::vector<double> costs;
    costs.reserve(vowels.size());
    for (std::size_t v = 0; v < vowels.size(); ++v)
      costs.push_back(all[m * vowels.size() + v].cost);
    result.model_costs.push_back(total_of(costs, total));
  }
  result.nearest_model = static_cast<std::size_t>(
      std::min_element(result.model_costs.begin(), result.model_costs.end()) -
      result.model_costs.begin());
  result.size = refined_size(models, result.model_costs, result.nearest_model);
  const auto first =
      all.begin() + static_cast<std::ptrdiff_t>(result.nearest_model * vowels.size());
  result.vowels.assign(first, first + static_cast<std::ptrdiff_t>(vowels.size()));
  return result;
}

}  // namespace tractus::inversion
