/*
 * Turns switches, physical constants and articulatory parameters into an outline, an area function
 * and formants. There are two routes through the same helpers: Analysis reads the data files at
 * each call, writes a console trace and keeps its configuration and storage between calls, while
 * AnalysisData reads the files once and shares them among AnalysisEvaluator objects, which then
 * work without file access. On both routes the inputs are first written into an AcousticConfig,
 * the area function is drawn from the model and its grid, and the formant search runs on the
 * result. The order counts, because drawing replaces the coupling area that the inputs set and the
 * search reads the replaced value. What makes a call impossible is thrown as an AnalysisError; an
 * unreadable nasal file is only reported until the nasal branch needs it.
 */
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
// In the order of input_names, since one index runs over both. The 8 of p3cfg are seven model
// parameters and the coupling area.
constexpr std::array<std::size_t, input_count> input_elements{4, 5, 8};

}  // namespace

// The first failing test decides the message: the counts of the call, then the number of shapes,
// then type and size of each input in turn. Only the element count is compared, so 1 x 4, 4 x 1
// and 2 x 2 all pass for tractcfg.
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
  // nrhs and the span arrive separately; without this test a short span would be read past its end
  // in the loop.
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

// Keeps 0, 1 and 2 and maps everything else to 0, so both 3 and -1 select 0.
int radiation_selector(int truncated) {
  return truncated == 0 || truncated == 1 || truncated == 2 ? truncated : 0;
}

// An unreadable nasal tract file is reported and leaves no sections; the
// call goes on without them.
void read_nasal_sections(const DataFileAccess& files, std::string& bytes,
                         std::vector<TubeSection>& sections, TextSink& process_output) {
  // The vector may still hold the sections of an earlier call; cleared first, it cannot pass them
  // off as the contents of a file that fails to read now.
  sections.clear();
  const std::string shown = platform_path(nasal_tract_path);
  const FileRead found = files.read(nasal_tract_path, bytes);
  if (found.outcome == FileRead::Outcome::refused) {
    process_output.write(messages::could_not_read(shown, found.refusal));
    return;
  }
  if (!found) {
    process_output.write(messages::could_not_read(shown));
    return;
  }
  if (const auto problem = read_nasal_tract_file(bytes, sections)) {
    process_output.write(messages::could_not_read(shown, *problem));
  }
}

// This is where a failed nasal read becomes an error, and only with the branch switched on. With
// nasal_tract 0 an empty list is accepted.
void require_nasal_sections(const AcousticConfig& config,
                            const std::vector<TubeSection>& nasal_sections) {
  if (config.nasal_tract == 1 && nasal_sections.empty()) {
    throw AnalysisError(messages::nasal_branch_without_sections(platform_path(nasal_tract_path)));
  }
}

// Unlike the nasal tract file, the table is read only when it is needed, so each failure ends the
// call. A file that cannot be read is also reported to process_output; a fault in its contents
// appears in the exception alone.
void read_radiation(const DataFileAccess& files, std::string& bytes, RadiationTable& table,
                    TextSink& process_output) {
  const std::string shown = platform_path(radiation_table_path);
  const FileRead found = files.read(radiation_table_path, bytes);
  if (found.outcome == FileRead::Outcome::refused) {
    process_output.write(messages::could_not_read(shown, found.refusal));
    throw AnalysisError(messages::radiation_table_unusable(shown, found.refusal));
  }
  if (!found) {
    process_output.write(messages::could_not_read(shown));
    const std::string message =
        messages::radiation_table_unusable(shown, "the file cannot be read");
    throw AnalysisError(message,
                        message + "\n" + messages::not_in_any_folder(shown, files.folders_tried()));
  }
  if (const auto problem = read_radiation_table(bytes, table)) {
    throw AnalysisError(messages::radiation_table_unusable(shown, *problem));
  }
}

namespace {

// Switches: truncated toward zero, then reduced to the values each uses.
void set_switches(const std::array<double, 4>& tractcfg, AcousticConfig& config) {
  // The reductions differ. For the first switch 2.9 gives 2 and 3 gives 0; for wall and
  // nasal_tract 1.7 gives 1 but 2 gives 0; for glt_boundary 0.5 gives 0, while 2 and -1 both give
  // 1.
  config.Rad_boundary = radiation_selector(truncate_to_int(tractcfg[0]));
  config.wall = truncate_to_int(tractcfg[1]) == 1 ? 1 : 0;
  config.nasal_tract = truncate_to_int(tractcfg[2]) == 1 ? 1 : 0;
  config.glt_boundary = truncate_to_int(tractcfg[3]) != 0 ? 1 : 0;
}

void set_constants(const std::array<double, 5>& phycons, AcousticConfig& config) {
  config.air_density = to_float32(phycons[0]);
  config.sound_velocity = to_float32(phycons[1]);
  config.wall_resi = to_float32(phycons[2]);
  config.wall_mass = to_float32(phycons[3]);
  config.wall_comp = to_float32(phycons[4]);
}

using ArticulatoryParameters = std::array<float, articulatory_parameter_count>;

// The seven model parameters of `p3cfg`; its eighth value, the coupling
// area, goes into the configuration.
ArticulatoryParameters set_parameters(const std::array<double, 8>& p3cfg, AcousticConfig& config) {
  ArticulatoryParameters AMpar{};
  for (int i = 0; i < articulatory_parameter_count; ++i) AMpar[i] = to_float32(p3cfg[i]);
  // Must be written anew for every call, because draw_area_function overwrites this word when the
  // nasal branch is on.
  config.nasal_coupling_area = to_float32(p3cfg[7]);
  return AMpar;
}

// The model file read and converted to model units, and its grid.
void read_model(const DataFileAccess& files, std::string& bytes, ModelSpec& spec,
                SemipolarGrid& grid) {
  const std::string shown = platform_path(model_spec_path);
  const FileRead found = files.read(model_spec_path, bytes);
  // A file that is there but no data file cannot be opened either; the
  // reason follows on a line of its own.
  const std::string not_opened(messages::model_file_not_opened);
  if (found.outcome == FileRead::Outcome::refused) {
    throw AnalysisError(not_opened + found.refusal + ".");
  }
  if (!found) {
    throw AnalysisError(not_opened,
                        not_opened + messages::not_in_any_folder(shown, files.folders_tried()));
  }
  // The spec is replaced by fresh file values before it is normalised, so the conversion is never
  // applied twice when the same storage serves several calls. The grid is built last because it
  // needs the converted values.
  spec = read_model_spec(bytes, shown);
  normalise_model_spec(spec);
  build_grid(spec, grid);
}

/// Working storage of the drawing and the acoustics of one parameter vector.
struct Workspace {
  Outline outline;
  std::array<TubeSection, outline_capacity> outline_sections{};
  std::array<TubeSection, area_function_size> area_function{};
  AcousticWorkspace acoustics;
  FormantSearch formants;
};

// Outline, tube sections and the 17-section area function of `AMpar`, with
// the velopharyngeal port cut out of it when the nasal branch is on.
void draw_area_function(const ModelSpec& spec, const SemipolarGrid& grid,
                        const ArticulatoryParameters& AMpar, AcousticConfig& config,
                        Workspace& work) {
  // The workspace is reused, so sections of the previous drawing are wiped first.
  work.outline_sections.fill({});
  // 9 + 8 gives the 17 sections of the area function. The glottal count must be set before
  // cut_nasal_coupling, which takes it below.
  config.glottal_section_count = 9;
  config.oral_section_count = 8;
  work.area_function.fill({});
  build_outline(spec, grid, AMpar, work.outline);
  const int section_count = outline_to_sections(work.outline, spec, work.outline_sections);
  // Only the first section_count entries were filled by the outline; the rest of the array is left
  // out of the resampling.
  resample_sections(std::span<const TubeSection>(work.outline_sections.data(),
                                                 static_cast<std::size_t>(section_count)),
                    work.area_function);

  if (config.nasal_tract == 1) {
    // The returned area takes the place of the requested one, and the formant search then works
    // with it.
    config.nasal_coupling_area = cut_nasal_coupling(
        work.area_function, config.glottal_section_count, config.nasal_coupling_area);
  }
}

// Copies instead of moving, so the workspace keeps its storage for the next call and the result
// stays valid when that call overwrites it.
void copy_result(const Workspace& work, AnalysisResult& result) {
  result.area_function = work.area_function;
  result.levels = work.formants.levels;
  result.scan_freqs = work.formants.scan_freqs;
  result.formant_freqs = work.formants.formant_freqs;
  result.bandwidths = work.formants.bandwidths;
  result.amplitudes = work.formants.amplitudes;
  result.inner_outline = work.outline.inner_outline;
  result.outer_outline = work.outline.outer_outline;
  result.outline_point_count = work.outline.outline_point_count;
  result.lip_half_width = work.outline.lip_half_width;
  result.lip_half_height = work.outline.lip_half_height;
}

}  // namespace

struct Analysis::State {
  explicit State(std::vector<std::filesystem::path> folders) : files(std::move(folders)) {}

  // Outlives the call that wrote it, and config() shows it. The words a call does not rewrite keep
  // their values.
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
  RadiationTable radiation_table;  ///< read by the calls with `Rad_boundary` 2
  Workspace work;
};

namespace {

// What a new analysis holds: the current directory as its one data folder
// and the initial configuration words.
const std::vector<std::filesystem::path>& initial_data_folders() {
  // Static, because data_folders() returns a reference that must stay valid after the call.
  static const std::vector<std::filesystem::path> folders{std::filesystem::path{}};
  return folders;
}

const AcousticConfig& initial_config() {
  static const AcousticConfig config;
  return config;
}

}  // namespace

Analysis::Analysis(std::vector<std::filesystem::path> data_folders)
    : state_(std::make_unique<State>(std::move(data_folders))) {}
Analysis::~Analysis() = default;
// A move leaves the source with a null state_, the case the methods below test for.
Analysis::Analysis(Analysis&&) noexcept = default;
Analysis& Analysis::operator=(Analysis&&) noexcept = default;

// A moved-from analysis has no state; it reads as a new one and makes its
// state afresh when it is next set or called.
void Analysis::set_data_folders(std::vector<std::filesystem::path> data_folders) {
  if (!state_) {
    state_ = std::make_unique<State>(std::move(data_folders));
    return;
  }
  // Only the folders change; configuration and storage of earlier calls stay.
  state_->files.set_folders(std::move(data_folders));
}

const std::vector<std::filesystem::path>& Analysis::data_folders() const {
  return state_ ? state_->files.folders() : initial_data_folders();
}

const AcousticConfig& Analysis::config() const {
  return state_ ? state_->config : initial_config();
}

AnalysisResult Analysis::analyse(const AnalysisInput& input, TextSink& console,
                                 TextSink& process_output) {
  if (!state_) state_ = std::make_unique<State>(initial_data_folders());
  State& state = *state_;
  // A reference, so the words set below stay changed even if the call later throws.
  AcousticConfig& config = state.config;

  console.write(messages::reading_nasal_tract);
  // Read at every call, before the switches are known, so a missing file is reported even with the
  // nasal branch off.
  read_nasal_sections(state.files, state.nasal_bytes, state.nasal_sections, process_output);
  console.write(messages::finished_nasal_tract);

  set_switches(input.tractcfg, config);
  // The trace shows the switches after reduction, so an input of 3 prints as 0, but the constants
  // and parameters as the doubles passed in, not as the single-precision values used.
  console.write(formatted(messages::rad_boundary_format, config.Rad_boundary));
  console.write(formatted(messages::wall_format, config.wall));
  console.write(formatted(messages::nasal_tract_format, config.nasal_tract));
  console.write(formatted(messages::glt_boundary_format, config.glt_boundary));

  const auto& phycons = input.phycons;
  set_constants(phycons, config);
  console.write(formatted(messages::air_density_format, phycons[0]));
  console.write(formatted(messages::sound_velocity_format, phycons[1]));
  console.write(formatted(messages::wall_resi_format, phycons[2]));
  console.write(formatted(messages::wall_mass_format, phycons[3]));
  console.write(formatted(messages::wall_comp_format, phycons[4]));

  const ArticulatoryParameters AMpar = set_parameters(input.p3cfg, config);
  for (int i = 0; i < articulatory_parameter_count; ++i) {
    console.write(formatted(messages::articulatory_parameter_format, i, input.p3cfg[i]));
  }
  console.write(formatted(messages::nasal_area_format, input.p3cfg[7]));

  // Tested before the model file is read, which settles the error reported when both are unusable.
  // The constructor of AnalysisData keeps the same order.
  require_nasal_sections(config, state.nasal_sections);
  read_model(state.files, state.model_bytes, state.spec, state.grid);
  draw_area_function(state.spec, state.grid, AMpar, config, state.work);
  if (config.Rad_boundary == 2) {
    read_radiation(state.files, state.radiation_bytes, state.radiation_table, process_output);
  }
  find_formants(config, state.work.area_function, state.nasal_sections, state.radiation_table,
                state.work.acoustics, state.work.formants);
  console.write(messages::finished_calculations);

  AnalysisResult result;
  copy_result(state.work, result);
  return result;
}

struct AnalysisData::Contents {
  std::vector<TubeSection> nasal_sections;
  ModelSpec spec;
  SemipolarGrid grid;
  // Lets evaluate tell a table that was read from one that was never filled.
  bool radiation_read = false;
  RadiationTable radiation_table;
};

AnalysisData::AnalysisData(const std::vector<std::filesystem::path>& data_folders,
                           const std::array<double, 4>& tractcfg, TextSink& process_output) {
  // The files in the order a call reads them, refused where it refuses.
  const DataFileAccess files(data_folders);
  std::string bytes;
  auto contents = std::make_shared<Contents>();
  // Lives only in this constructor: the switches decide here which files are required, and each
  // evaluation brings its own.
  AcousticConfig config;
  set_switches(tractcfg, config);
  read_nasal_sections(files, bytes, contents->nasal_sections, process_output);
  require_nasal_sections(config, contents->nasal_sections);
  read_model(files, bytes, contents->spec, contents->grid);
  if (config.Rad_boundary == 2) {
    read_radiation(files, bytes, contents->radiation_table, process_output);
    contents->radiation_read = true;
  }
  contents_ = std::move(contents);
}

AnalysisData::~AnalysisData() = default;
AnalysisData::AnalysisData(const AnalysisData&) = default;
AnalysisData& AnalysisData::operator=(const AnalysisData&) = default;

struct AnalysisEvaluator::State {
  // Copies share the contents read, so a copy costs a reference count.
  explicit State(const AnalysisData& read) : data(read) {}

  // A copy of its own, so the evaluator may outlive the AnalysisData it was made from.
  AnalysisData data;
  // Written by every evaluation, so one evaluator can serve only one evaluation at a time;
  // evaluators sharing the same data each have their own.
  Workspace work;
};

AnalysisEvaluator::AnalysisEvaluator(const AnalysisData& data)
    : state_(std::make_unique<State>(data)) {}
AnalysisEvaluator::~AnalysisEvaluator() = default;
// A moved-from evaluator has no state and, unlike Analysis, does not make a new one: it must be
// assigned to before evaluate is called again.
AnalysisEvaluator::AnalysisEvaluator(AnalysisEvaluator&&) noexcept = default;
AnalysisEvaluator& AnalysisEvaluator::operator=(AnalysisEvaluator&&) noexcept = default;

void AnalysisEvaluator::evaluate(const AnalysisInput& input, AnalysisResult& result) {
  State& state = *state_;
  const AnalysisData::Contents& data = *state.data.contents_;
  // A fresh configuration holds the initial words; the inputs rewrite the
  // same words that a call of `Analysis::analyse` rewrites.
  AcousticConfig config;
  set_switches(input.tractcfg, config);
  set_constants(input.phycons, config);
  const ArticulatoryParameters AMpar = set_parameters(input.p3cfg, config);
  require_nasal_sections(config, data.nasal_sections);
  // The switches may differ from those the data was read with. Data read with tractcfg[0] = 1
  // holds no table, so an input with 2 is refused here.
  if (config.Rad_boundary == 2 && !data.radiation_read) {
    throw AnalysisError(
        messages::radiation_table_unusable(platform_path(radiation_table_path), "it was not read"));
  }
  draw_area_function(data.spec, data.grid, AMpar, config, state.work);
  find_formants(config, state.work.area_function, data.nasal_sections, data.radiation_table,
                state.work.acoustics, state.work.formants);
  // Comes last, so an evaluation that throws in an earlier step leaves the caller's `result` as it
  // was.
  copy_result(state.work, result);
}

}  // namespace tractus::analysis
