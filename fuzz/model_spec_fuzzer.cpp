// Feeds arbitrary bytes to the articulatory model reader as the model file;
// every model it accepts is normalised and drawn for a few parameter
// vectors down to the 17-section area function.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "analysis_types.hpp"
#include "area_function.hpp"
#include "model_spec_file.hpp"
#include "outline.hpp"

namespace analysis = tractus::analysis;

namespace {

using Parameters = std::array<float, analysis::articulatory_parameter_count>;

// The neutral tract, both extremes of the usual range of three standard
// deviations, and one vector taken from the last bytes of the input (each
// byte mapped onto -4 to 4), so that the fuzzer can steer the parameters.
std::array<Parameters, 4> parameter_vectors(std::span<const std::uint8_t> bytes) {
  std::array<Parameters, 4> vectors{};
  vectors[1].fill(3.0f);
  vectors[2].fill(-3.0f);
  const std::size_t count = vectors[3].size();
  for (std::size_t i = 0; i < count && i < bytes.size(); ++i) {
    vectors[3][i] = (static_cast<float>(bytes[bytes.size() - 1 - i]) - 128.0f) / 32.0f;
  }
  return vectors;
}

void draw_area_function(const analysis::ModelSpec& spec, const Parameters& AMpar) {
  analysis::SemipolarGrid grid;
  analysis::build_grid(spec, grid);
  analysis::Outline outline;
  analysis::build_outline(spec, grid, AMpar, outline);
  std::array<tractus::TubeSection, analysis::outline_capacity> sections{};
  const int count = analysis::outline_to_sections(outline, spec, sections);
  if (count < 0 || count > analysis::outline_capacity) __builtin_trap();
  std::array<tractus::TubeSection, analysis::area_function_size> area_function{};
  analysis::resample_sections(
      std::span<const tractus::TubeSection>(sections.data(), static_cast<std::size_t>(count)),
      area_function);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  analysis::ModelSpec spec;
  try {
    spec = analysis::read_model_spec(bytes, "model");
  } catch (const analysis::AnalysisError&) {
    return 0;  // refused with a message: the outcome wanted for a bad file
  }
  analysis::normalise_model_spec(spec);
  for (const Parameters& AMpar : parameter_vectors({data, size})) draw_area_function(spec, AMpar);
  return 0;
}
