#include "analysis_driver.hpp"

#include <array>
#include <string>
#include <utility>

#include "analysis_types.hpp"
#include "area_function.hpp"
#include "data_files.hpp"
#include "file_access.hpp"
#include "formants.hpp"
#include "messages.hpp"
#include "model_spec_file.hpp"
#include "numeric.hpp"
#include "outline.hpp"

namespace tractus::analysis {

namespace {

constexpr int input_count = 3;
constexpr int output_count = 7;
constexpr std::array<const char*, input_count> input_names{"tractcfg", "phycons", "p3cfg"};
constexpr std::array<std::size_t, input_count> input_elements{4, 5, 8};

}  // namespace

CallCheck check_arguments(int nlhs, int nrhs, std::span<const ArgumentShape> inputs) {
  if (nrhs != input_count || nlhs != output_count) {
    std::string usage(messages::usage_first_line);
    usage += messages::usage_second_line;
    usage += formatted(messages::usage_counts_format, nlhs, nrhs);
    return CallCheck::fail(std::string(messages::argument_check_failed),
                           "the call needs 3 inputs and 7 outputs, it has " + std::to_string(nrhs) +
                               " inputs and " + std::to_string(nlhs) + " outputs",
                           std::move(usage));
  }
  if (inputs.size() < input_count) {
    return CallCheck::fail(std::string(messages::argument_check_failed),
                           "the shapes of the 3 inputs are missing");
  }
  for (int i = 0; i < input_count; ++i) {
    const ArgumentShape& shape = inputs[i];
    const std::string name = input_names[i];
    if (!shape.real_double) {
      return CallCheck::fail(std::string(messages::argument_check_failed),
                             name + " is not a real double matrix");
    }
    if (shape.elements() != input_elements[i]) {
      return CallCheck::fail(std::string(messages::argument_check_failed),
                             name + " has " + std::to_string(shape.elements()) +
                                 " elements, it needs " + std::to_string(input_elements[i]));
    }
  }
  return CallCheck::pass();
}

int radiation_selector(int truncated) {
  return truncated == 0 || truncated == 1 || truncated == 2 ? truncated : 0;
}

struct Analysis::State {
  explicit State(std::vector<std::filesystem::path> folders) : files(std::move(folders)) {}

  AcousticConfig config;
  DataFileAccess files;
  // File bytes, nasal sections and workspace are kept between calls so that
  // a call reuses their storage instead of allocating it again.
  std::string model_bytes;
  std::string nasal_bytes;
  std::string radiation_bytes;
  std::vector<TubeSection> nasal_sections;
  ModelSpec spec;
  SemipolarGrid grid;
  Outline outline;
  std::array<TubeSection, outline_capacity> outline_sections{};
  std::array<TubeSection, area_function_size> area_function{};
  AcousticWorkspace workspace;
  FormantSearch formants;

  void read_nasal_tract(TextSink& process_output);
  void read_radiation_table_file(TextSink& process_output);
};

void Analysis::State::read_nasal_tract(TextSink& process_output) {
  nasal_sections.clear();
  const std::string shown = platform_path(nasal_tract_path);
  if (!files.read(nasal_tract_path, nasal_bytes)) {
    process_output.write(messages::could_not_read(shown));
    return;
  }
  if (const auto problem = read_nasal_tract_file(nasal_bytes, nasal_sections)) {
    process_output.write(messages::could_not_read(shown, *problem));
  }
}

void Analysis::State::read_radiation_table_file(TextSink& process_output) {
  const std::string shown = platform_path(radiation_table_path);
  if (!files.read(radiation_table_path, radiation_bytes)) {
    process_output.write(messages::could_not_read(shown));
    throw AnalysisError(messages::radiation_table_unusable(shown, "the file cannot be read"));
  }
  if (const auto problem = read_radiation_table(radiation_bytes, workspace.radiation_table)) {
    throw AnalysisError(messages::radiation_table_unusable(shown, *problem));
  }
}

Analysis::Analysis(std::vector<std::filesystem::path> data_folders)
    : state_(std::make_unique<State>(std::move(data_folders))) {}
Analysis::~Analysis() = default;
Analysis::Analysis(Analysis&&) noexcept = default;
Analysis& Analysis::operator=(Analysis&&) noexcept = default;

void Analysis::set_data_folders(std::vector<std::filesystem::path> data_folders) {
  state_->files.set_folders(std::move(data_folders));
}

const AcousticConfig& Analysis::config() const { return state_->config; }

AnalysisResult Analysis::analyse(const AnalysisInput& input, TextSink& console,
                                 TextSink& process_output) {
  State& state = *state_;
  AcousticConfig& config = state.config;

  console.write(messages::reading_nasal_tract);
  state.read_nasal_tract(process_output);
  console.write(messages::finished_nasal_tract);

  // Switches: truncated toward zero, then reduced to the values each uses.
  const auto& tractcfg = input.tractcfg;
  config.Rad_boundary = radiation_selector(truncate_to_int(tractcfg[0]));
  console.write(formatted(messages::rad_boundary_format, config.Rad_boundary));
  config.wall = truncate_to_int(tractcfg[1]) == 1 ? 1 : 0;
  console.write(formatted(messages::wall_format, config.wall));
  config.nasal_tract = truncate_to_int(tractcfg[2]) == 1 ? 1 : 0;
  console.write(formatted(messages::nasal_tract_format, config.nasal_tract));
  config.glt_boundary = truncate_to_int(tractcfg[3]) != 0 ? 1 : 0;
  console.write(formatted(messages::glt_boundary_format, config.glt_boundary));

  const auto& phycons = input.phycons;
  config.air_density = to_float32(phycons[0]);
  console.write(formatted(messages::air_density_format, phycons[0]));
  config.sound_velocity = to_float32(phycons[1]);
  console.write(formatted(messages::sound_velocity_format, phycons[1]));
  config.wall_resi = to_float32(phycons[2]);
  console.write(formatted(messages::wall_resi_format, phycons[2]));
  config.wall_mass = to_float32(phycons[3]);
  console.write(formatted(messages::wall_mass_format, phycons[3]));
  config.wall_comp = to_float32(phycons[4]);
  console.write(formatted(messages::wall_comp_format, phycons[4]));

  std::array<float, articulatory_parameter_count> AMpar{};
  for (int i = 0; i < articulatory_parameter_count; ++i) {
    AMpar[i] = to_float32(input.p3cfg[i]);
    console.write(formatted(messages::articulatory_parameter_format, i, input.p3cfg[i]));
  }
  config.nasal_coupling_area = to_float32(input.p3cfg[7]);
  console.write(formatted(messages::nasal_area_format, input.p3cfg[7]));

  const std::string nasal_shown = platform_path(nasal_tract_path);
  if (config.nasal_tract == 1 && state.nasal_sections.empty()) {
    throw AnalysisError(messages::nasal_branch_without_sections(nasal_shown));
  }

  if (!state.files.read(model_spec_path, state.model_bytes)) {
    throw AnalysisError(std::string(messages::model_file_not_opened));
  }
  state.spec = read_model_spec(state.model_bytes, platform_path(model_spec_path));

  state.outline_sections.fill({});
  config.glottal_section_count = 9;
  config.oral_section_count = 8;
  state.area_function.fill({});
  normalise_model_spec(state.spec);
  build_grid(state.spec, state.grid);
  build_outline(state.spec, state.grid, AMpar, state.outline);
  const int section_count = outline_to_sections(state.outline, state.spec, state.outline_sections);
  resample_sections(std::span<const TubeSection>(state.outline_sections.data(),
                                                 static_cast<std::size_t>(section_count)),
                    state.area_function);

  // The velopharyngeal port takes its area from the first section in front
  // of the coupling point, and never more than that section has.
  if (config.nasal_tract == 1) {
    float& coupled_area = state.area_function[config.glottal_section_count].area;
    if (!(config.nasal_coupling_area < coupled_area)) config.nasal_coupling_area = coupled_area;
    coupled_area = to_float32(static_cast<double>(coupled_area) - config.nasal_coupling_area);
  }

  if (config.Rad_boundary == 2) state.read_radiation_table_file(process_output);
  find_formants(config, state.area_function, state.nasal_sections, state.workspace, state.formants);
  console.write(messages::finished_calculations);

  AnalysisResult result;
  result.area_function = state.area_function;
  result.levels = state.formants.levels;
  result.formant_freqs = state.formants.formant_freqs;
  result.bandwidths = state.formants.bandwidths;
  result.amplitudes = state.formants.amplitudes;
  result.inner_outline = state.outline.inner_outline;
  result.outer_outline = state.outline.outer_outline;
  result.outline_point_count = state.outline.outline_point_count;
  result.lip_half_width = state.outline.lip_half_width;
  result.lip_half_height = state.outline.lip_half_height;
  return result;
}

}  // namespace tractus::analysis
