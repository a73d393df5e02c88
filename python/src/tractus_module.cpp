// The compiled part of the Python package: thin conversions between numpy
// arrays and the core's inputs and outputs. The package's __init__.py turns
// the user's arguments into the contiguous double arrays taken here.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "tractus/analysis.hpp"
#include "tractus/argument_text.hpp"
#include "tractus/batch.hpp"
#include "tractus/copy.hpp"
#include "tractus/input_policy.hpp"
#include "tractus/inversion.hpp"
#include "tractus/presets.hpp"
#include "tractus/score_file.hpp"
#include "tractus/speakers.hpp"
#include "tractus/speech.hpp"
#include "tractus/speech_labels.hpp"
#include "tractus/speech_session.hpp"
#include "tractus/synthesis.hpp"
#include "tractus/text.hpp"
#include "tractus/textgrid.hpp"
#include "tractus/thread_pool.hpp"
#include "tractus/tube_analysis.hpp"

namespace py = pybind11;

namespace {

using namespace py::literals;

using CArray = py::array_t<double, py::array::c_style | py::array::forcecast>;
using FortranArray = py::array_t<double, py::array::f_style | py::array::forcecast>;

// Counts the elements over all dimensions, so a 2 x 2 array passes for N = 4 and is read row by
// row. The count is compared before the copy, since copy_n takes N values whatever the array
// holds. pybind11 turns the std::invalid_argument into a ValueError.
template <std::size_t N>
std::array<double, N> fixed_elements(const CArray& values, const char* name) {
  if (static_cast<std::size_t>(values.size()) != N) {
    throw std::invalid_argument(std::string(name) + " needs " + std::to_string(N) +
                                " values, it has " + std::to_string(values.size()));
  }
  std::array<double, N> elements{};
  std::copy_n(values.data(), N, elements.begin());
  return elements;
}

// Lets Ctrl-C reach a long call that runs without the interpreter lock: at
// most every 50 ms it takes the lock and runs the pending signal handlers,
// and the exception of a handler (KeyboardInterrupt) stops the call. Only
// the main thread receives signals, so a call from another thread never
// takes the lock for it. Made while the lock is held.
class SignalCheck {
 public:
  // Asks Python's threading module once, while the lock is held, and keeps the answer, so that
  // operator() can leave on other threads without touching Python.
  SignalCheck() {
    const py::module_ threading = py::module_::import("threading");
    on_main_thread_ = threading.attr("current_thread")().is(threading.attr("main_thread")());
  }

  // The cheap tests come first: the thread, then the clock, and only then the lock. The exception
  // is made while `locked` is still in scope, because error_already_set fetches the pending Python
  // error and needs the lock for it.
  void operator()() {
    if (!on_main_thread_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now < next_check_) return;
    // With an interval of 50 ms, a check at 1000 ms sets the next one to 1050 ms: calls at 1010
    // and 1049 ms return at the clock test, a call at 1050 ms takes the lock.
    next_check_ = now + tractus::batch::wait_poll_interval;
    const py::gil_scoped_acquire locked;
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
  }

 private:
  bool on_main_thread_ = false;
  std::chrono::steady_clock::time_point next_check_{};
};

// Copies into a new one-dimensional numpy array, so the vector may go away afterwards. It reads
// through iterators instead of data(), which lets std::vector<bool> pass too. It creates a Python
// object, so the caller must hold the interpreter lock.
template <class Value>
py::array_t<Value> array_of(const std::vector<Value>& values) {
  py::array_t<Value> array(static_cast<py::ssize_t>(values.size()));
  std::copy(values.begin(), values.end(), array.mutable_data());
  return array;
}

// The speaker of `name` among the data below `model_dir`, by the core's
// lookup that every front end shares.
tractus::utterance::SpeakerModel speaker_of(const std::string& name, const std::string& model_dir) {
  return tractus::utterance::find_speaker(name, {std::filesystem::path(model_dir)});
}

// One analysis on a fresh instance, so that no configuration word lasts from
// one Python call to the next. Returns the outputs, the console trace and
// the data-file readers' messages, one a line.
py::tuple analyse(const CArray& tractcfg, const CArray& phycons, const CArray& p3cfg,
                  const std::string& model_dir) {
  tractus::analysis::AnalysisInput input;
  input.tractcfg = fixed_elements<4>(tractcfg, "tractcfg");
  input.phycons = fixed_elements<5>(phycons, "phycons");
  input.p3cfg = fixed_elements<8>(p3cfg, "p3cfg");
  tractus::StringSink console;
  tractus::MessageLinesSink process_output;
  tractus::analysis::AnalysisResult result;
  {
    py::gil_scoped_release unlocked;
    tractus::analysis::Analysis analysis({std::filesystem::path(model_dir)});
    result = tractus::analysis::analyse_shape(analysis, input, console, process_output);
  }

  using tractus::analysis::area_function_size;
  using tractus::analysis::outline_capacity;
  py::array_t<double> areas(area_function_size);
  py::array_t<double> lengths(area_function_size);
  for (int j = 0; j < area_function_size; ++j) {
    areas.mutable_at(j) = result.area_function[j].area;
    lengths.mutable_at(j) = result.area_function[j].length;
  }
  // Only the points in use: the rows beyond them are zero, and drawn they
  // would join the outline to the origin.
  const int points = std::clamp(result.outline_point_count, 0, outline_capacity);
  py::array_t<double> inner({points, 2});
  py::array_t<double> outer({points, 2});
  for (int k = 0; k < points; ++k) {
    inner.mutable_at(k, 0) = result.inner_outline[k].x;
    inner.mutable_at(k, 1) = result.inner_outline[k].y;
    outer.mutable_at(k, 0) = result.outer_outline[k].x;
    outer.mutable_at(k, 1) = result.outer_outline[k].y;
  }
  const auto widened = [](const std::vector<float>& values) {
    return array_of(std::vector<double>(values.begin(), values.end()));
  };
  py::dict outputs(
      "areas"_a = areas, "lengths"_a = lengths, "frequencies"_a = widened(result.scan_freqs),
      "levels"_a = widened(result.levels), "formants"_a = widened(result.formant_freqs),
      "bandwidths"_a = widened(result.bandwidths), "amplitudes"_a = widened(result.amplitudes),
      // cppcheck-suppress AssignmentIntegerToAddress ; "name"_a = value builds a keyword argument
      "inner"_a = inner, "outer"_a = outer, "outline_point_count"_a = result.outline_point_count,
      "lip_half_width"_a = static_cast<double>(result.lip_half_width),
      "lip_half_height"_a = static_cast<double>(result.lip_half_height));
  return py::make_tuple(outputs, console.text(), process_output.text());
}

// The rows arrive as an N x 8 C-ordered array; the batch runs without the
// interpreter lock.
py::tuple analyse_batch(const CArray& tractcfg, const CArray& phycons, const CArray& rows,
                        const std::string& model_dir, std::size_t threads, bool area_functions) {
  using tractus::batch::row_width;
  // The number of dimensions is tested first because shape(1) throws on an array with fewer than
  // two. A 1 x 8 array passes as one row, a flat array of 8 values is refused.
  if (rows.ndim() != 2 || static_cast<std::size_t>(rows.shape(1)) != row_width) {
    throw std::invalid_argument("the parameter rows must form an N x 8 array");
  }
  tractus::batch::AnalysisBatch batch;
  batch.tractcfg = fixed_elements<4>(tractcfg, "tractcfg");
  batch.phycons = fixed_elements<5>(phycons, "phycons");
  // Takes the numpy buffer by pointer and element count, 800 for 100 rows. The argument `rows`
  // holds the array until this function returns, so the buffer outlives the part that runs without
  // the lock.
  batch.rows = {rows.data(), static_cast<std::size_t>(rows.size())};
  batch.keep_area_functions = area_functions;
  batch.data_folders = {std::filesystem::path(model_dir)};
  tractus::MessageLinesSink process_output;
  tractus::batch::AnalysisBatchResult result;
  SignalCheck check_signals;
  {
    py::gil_scoped_release unlocked;
    // std::ref hands over this one object; a copy would keep its own time of the next check.
    result = tractus::batch::analyse_batch(batch, process_output, threads, std::ref(check_signals));
  }

  const auto count = static_cast<py::ssize_t>(result.row_count);
  const auto columns = static_cast<py::ssize_t>(result.max_formants);
  // Shapes a flat vector into one row per parameter row. The vector must hold exactly count x
  // columns values, row after row, since the copy writes as many as it finds: 3 rows with at most
  // 5 formants need 15 values.
  const auto table = [&](const std::vector<double>& values) {
    py::array_t<double> array({count, columns});
    std::copy(values.begin(), values.end(), array.mutable_data());
    return array;
  };
  py::dict outputs(
      "formants"_a = table(result.formant_freqs), "bandwidths"_a = table(result.bandwidths),
      "amplitudes"_a = table(result.amplitudes), "counts"_a = array_of(result.formant_counts),
      "closed"_a = array_of(std::vector<bool>(result.closed.begin(), result.closed.end())));
  if (area_functions) {
    const py::ssize_t sections = tractus::analysis::area_function_size;
    py::array_t<double> areas({count, sections});
    py::array_t<double> lengths({count, sections});
    double* area = areas.mutable_data();
    double* length = lengths.mutable_data();
    // The sections of all rows lie one after the other, and both pointers advance together through
    // the C-ordered arrays. With 17 sections a row, element 20 (counted from 0) lands in row 1,
    // column 3. The list must therefore hold count x sections entries.
    for (const tractus::TubeSection& section : result.area_functions) {
      *area++ = section.area;
      *length++ = section.length;
    }
    outputs["areas"] = areas;
    outputs["lengths"] = lengths;
  }
  return py::make_tuple(outputs, process_output.text());
}

// Flattens an array of any shape in C order into a copy, which can then be used without the
// interpreter lock.
std::vector<double> values_of(const CArray& array) {
  return {array.data(), array.data() + array.size()};
}

// One tube analysed; the data files are read only where the switches need
// them. The names are those of tractus.analyse_tube.
py::tuple analyse_tube(const CArray& lengths, const CArray& areas, const CArray& tractcfg,
                       const CArray& phycons, double nasal_area, int coupling_section,
                       const CArray& freqs, const std::string& model_dir) {
  tractus::analysis::TubeInput input;
  input.lengths = values_of(lengths);
  input.areas = values_of(areas);
  input.tractcfg = fixed_elements<4>(tractcfg, "tractcfg");
  input.phycons = fixed_elements<5>(phycons, "constants");
  input.nasal_coupling_area = nasal_area;
  input.coupling_section = coupling_section;
  input.grid_freqs = values_of(freqs);
  // The names go to the policy in its own order, not in that of this function's parameters, and
  // phycons is called "constants" in the messages. The check comes after fixed_elements has
  // settled the counts and before any work starts without the lock.
  if (const auto problem = tractus::analysis::tube_problem(
          input, {"tractcfg", "constants", "lengths", "areas", "freqs"})) {
    throw std::invalid_argument(*problem);
  }
  tractus::StringSink process_output;
  tractus::analysis::TubeResult result;
  {
    py::gil_scoped_release unlocked;
    result =
        tractus::analysis::analyse_tube(input, {std::filesystem::path(model_dir)}, process_output);
  }
  const auto widened = [](const std::vector<float>& values) {
    return array_of(std::vector<double>(values.begin(), values.end()));
  };
  py::dict outputs(
      "frequencies"_a = widened(result.scan_freqs), "levels"_a = widened(result.levels),
      "phases"_a = widened(result.phases), "grid_frequencies"_a = widened(result.grid_freqs),
      "grid_levels"_a = widened(result.grid_levels), "grid_phases"_a = widened(result.grid_phases),
      "formants"_a = widened(result.formant_freqs), "bandwidths"_a = widened(result.bandwidths),
      "amplitudes"_a = widened(result.amplitudes));
  return py::make_tuple(outputs, process_output.text());
}

tractus::inversion::FitSettings fit_settings(const CArray& tractcfg, const CArray& phycons,
                                             double nasal_area, int starts, double speaker_size) {
  tractus::inversion::FitSettings settings;
  settings.tractcfg = fixed_elements<4>(tractcfg, "tractcfg");
  settings.phycons = fixed_elements<5>(phycons, "constants");
  settings.nasal_coupling_area = nasal_area;
  settings.speaker_size = speaker_size;
  tractus::inversion::use_start_count(settings, starts);
  return settings;
}

// Builds the Python view of one fit, so it needs the interpreter lock. The plausibility of the
// shape is judged here against `speaker_size`, which must be the value the fit was run with; both
// callers pass on the one they put into the settings.
py::dict fit_dict(const tractus::inversion::FitResult& fit, double speaker_size) {
  py::list warnings;
  for (const std::string& warning : tractus::inversion::fit_warnings(fit)) warnings.append(warning);
  const tractus::inversion::ShapeAssessment& shape = fit.shape;
  return py::dict(
      "parameters"_a = array_of(std::vector<double>(fit.parameters.begin(), fit.parameters.end())),
      "targets"_a = array_of(std::vector<double>(fit.targets_hz.begin(), fit.targets_hz.end())),
      "reached"_a = array_of(std::vector<double>(fit.reached_hz.begin(), fit.reached_hz.end())),
      "relative_error"_a =
          array_of(std::vector<double>(fit.relative_error.begin(), fit.relative_error.end())),
      // cppcheck-suppress AssignmentIntegerToAddress ; "name"_a = value builds a keyword argument
      "cost"_a = fit.cost, "evaluations"_a = fit.evaluations, "warnings"_a = warnings,
      "length"_a = shape.length, "smallest_area"_a = shape.smallest_area,
      "largest_area"_a = shape.largest_area,
      // cppcheck-suppress assignBoolToPointer ; "name"_a = value builds a keyword argument
      "plausible"_a = shape.plausible(speaker_size));
}

// The speaker's model is fitted; the shape limits of the fit and of its
// plausibility scale with the speaker's size, or with `given_size` instead.
py::dict fit(const CArray& targets, const CArray& tractcfg, const CArray& phycons,
             double nasal_area, int starts, const std::string& speaker,
             std::optional<double> given_size, const std::string& model_dir) {
  const std::array<double, 3> wanted = fixed_elements<3>(targets, "formants");
  const tractus::utterance::SpeakerModel model = speaker_of(speaker, model_dir);
  const double speaker_size = given_size.value_or(model.size);
  tractus::inversion::FitSettings settings =
      fit_settings(tractcfg, phycons, nasal_area, starts, speaker_size);
  SignalCheck check_signals;
  settings.interruption_check = std::ref(check_signals);
  tractus::inversion::FitResult result;
  {
    py::gil_scoped_release unlocked;
    result = tractus::inversion::fit_formants(model.data_folders, wanted, settings);
  }
  return fit_dict(result, speaker_size);
}

// The frames arrive as an N x 4 C-ordered array: time (s), F1, F2, F3.
py::list fit_track(const CArray& frames, const CArray& tractcfg, const CArray& phycons,
                   double nasal_area, int starts, const std::string& speaker,
                   std::optional<double> given_size, double smoothness,
                   const std::string& model_dir) {
  if (frames.ndim() != 2 || frames.shape(1) != 4) {
    throw std::invalid_argument("the track must be an N x 4 array: time (s), F1, F2, F3 per row");
  }
  std::vector<tractus::inversion::FormantFrame> track;
  for (py::ssize_t k = 0; k < frames.shape(0); ++k) {
    track.push_back({frames.at(k, 0), {frames.at(k, 1), frames.at(k, 2), frames.at(k, 3)}});
  }
  const tractus::utterance::SpeakerModel model = speaker_of(speaker, model_dir);
  const double speaker_size = given_size.value_or(model.size);
  tractus::inversion::TrackFitSettings settings;
  settings.first_frame = fit_settings(tractcfg, phycons, nasal_area, starts, speaker_size);
  settings.smoothness = smoothness;
  SignalCheck check_signals;
  settings.first_frame.interruption_check = std::ref(check_signals);
  tractus::inversion::TrackFitResult result;
  {
    py::gil_scoped_release unlocked;
    result = tractus::inversion::fit_track(model.data_folders, track, settings);
  }
  py::list out;
  for (const auto& frame : result.frames) out.append(fit_dict(frame, speaker_size));
  return out;
}

// A matrix as the host would see it: a scalar is 1 x 1, a vector a column.
tractus::synthesis::MatrixView view_of(const FortranArray& array, const char* name) {
  // The view owns nothing: it points into the buffer of `array`, which must live as long as the
  // view is used. FortranArray ensures the column order. A scalar gives 1 x 1, a vector of 5
  // values 5 x 1, a 3 x 4 array keeps its shape, and an empty vector gives 0 x 1.
  if (array.ndim() > 2) {
    throw std::invalid_argument(std::string(name) + " has " + std::to_string(array.ndim()) +
                                " dimensions; give a scalar, a vector or a matrix");
  }
  const auto rows = array.ndim() >= 1 ? static_cast<std::size_t>(array.shape(0)) : 1;
  const auto columns = array.ndim() == 2 ? static_cast<std::size_t>(array.shape(1)) : 1;
  return {array.data(), rows, columns};
}

// The seven inputs of one synthesis call, kept alive with their views.
struct SynthesisArguments {
  // The cast below makes a new array when an input is not already a column-ordered array of
  // doubles, and this vector may then be its only owner. Dropping it would leave the views in
  // `input` pointing at freed memory. Moving the struct is harmless, since the numpy buffers stay
  // where they are.
  std::vector<FortranArray> arrays;
  tractus::synthesis::SynthesisInput input;

  explicit SynthesisArguments(const py::sequence& values) {
    static constexpr std::array<const char*, 7> names{"nss",  "TAg0", "TAgP", "TF0",
                                                      "TAF1", "TAF2", "dx"};
    if (values.size() != names.size()) {
      throw std::invalid_argument(
          "a synthesis takes the 7 inputs nss, TAg0, TAgP, TF0, TAF1, "
          "TAF2, dx; " +
          std::to_string(values.size()) + " were given");
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
      arrays.push_back(values[i].cast<FortranArray>());
    }
    // The views are taken in the order of `names`, after all seven casts. The rate is not among
    // them: PythonSynthesiser::synthesise sets it afterwards, and a batch call keeps the value
    // that SynthesisInput starts with.
    input = {view_of(arrays[0], names[0]), view_of(arrays[1], names[1]),
             view_of(arrays[2], names[2]), view_of(arrays[3], names[3]),
             view_of(arrays[4], names[4]), view_of(arrays[5], names[5]),
             view_of(arrays[6], names[6])};
  }
};

// A synthesiser for Python: the noise carries over from call to call of one
// object. Calls on one object wait for each other, since the interpreter
// lock is released while a call runs; whatever waits for the object waits
// without the lock, so the other Python threads go on meanwhile.
class PythonSynthesiser {
 public:
  // `velum` is None or a 3 x N track of port areas; the nasal tract comes
  // from `model_dir` when the track opens the port. `turbulence` names the
  // law of the noise sources.
  py::array_t<float> synthesise(const py::sequence& inputs, int rate_hz, const py::object& velum,
                                const std::string& model_dir, const std::string& turbulence) {
    if (const auto problem = tractus::utterance::turbulence_problem(turbulence)) {
      throw py::value_error(*problem);
    }
    SynthesisArguments arguments(inputs);
    arguments.input.rate_hz = rate_hz;
    arguments.input.turbulence = *tractus::utterance::turbulence_named(turbulence);
    FortranArray velum_array;
    std::vector<tractus::TubeSection> nose;
    if (!velum.is_none()) {
      velum_array = velum.cast<FortranArray>();
      arguments.input.velum = view_of(velum_array, "velum");
      // A missing or malformed nose raises NasalTractFileError, a ValueError.
      nose = tractus::utterance::nasal_tract_for(arguments.input.velum,
                                                 {std::filesystem::path(model_dir)});
      arguments.input.nasal_sections = nose;
    }
    SignalCheck check_signals;
    const tractus::synthesis::ProgressCallback progress =
        [&check_signals](const tractus::synthesis::SynthesisProgress&) { check_signals(); };
    std::vector<float> signal;
    {
      py::gil_scoped_release unlocked;
      const std::lock_guard lock(mutex_);
      signal = synthesiser_.synthesise(arguments.input, progress);
    }
    return array_of(signal);
  }

  // Takes the two locks in the same order as synthesise. While another thread synthesises on this
  // object, reading the property waits for that call to end and then gives the offset it left.
  [[nodiscard]] std::int32_t noise_offset() {
    const py::gil_scoped_release unlocked;
    const std::lock_guard lock(mutex_);
    return synthesiser_.noise_offset();
  }

 private:
  // Guards synthesiser_, whose noise state each call reads and changes.
  std::mutex mutex_;
  tractus::synthesis::Synthesiser synthesiser_;
};

py::list synthesise_batch(const py::sequence& calls, std::size_t threads) {
  std::vector<SynthesisArguments> arguments;
  arguments.reserve(calls.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    // The index, counted from 0, is put before the message, so a third call with six inputs is
    // reported as "input 2: ...". Exceptions of other types pass through unchanged.
    try {
      arguments.emplace_back(calls[i].cast<py::sequence>());
    } catch (const std::invalid_argument& error) {
      throw std::invalid_argument("input " + std::to_string(i) + ": " + error.what());
    }
  }
  std::vector<tractus::synthesis::SynthesisInput> inputs;
  inputs.reserve(arguments.size());
  // These copies hold views only; the numpy arrays stay with `arguments`, which must outlive the
  // batch call below.
  for (const SynthesisArguments& call : arguments) inputs.push_back(call.input);
  std::vector<std::vector<float>> signals;
  SignalCheck check_signals;
  {
    py::gil_scoped_release unlocked;
    signals = tractus::batch::synthesise_batch(inputs, threads, std::ref(check_signals));
  }
  py::list out;
  for (const auto& signal : signals) out.append(array_of(signal));
  return out;
}

// The copy of a recording in Python's terms: its sound at the copy's rate
// (scaled for output, as `tractus copy -o` writes it), the score as the
// text of a score file, the frame table's columns, the labels, and what
// was found.
py::dict copy_dict(const tractus::copy::CopyResult& copy, std::vector<float> signal, int rate_hz) {
  static_cast<void>(tractus::utterance::scale_to_output_peak(signal));
  py::dict frames;
  for (const tractus::copy::FrameColumn& column : tractus::copy::frame_columns(copy)) {
    frames[py::str(column.name)] = array_of(column.values);
  }
  py::list labels;
  for (const tractus::copy::CopyFrame& frame : copy.frames) {
    labels.append(tractus::recording::label_name(frame.label));
  }
  py::list warnings;
  for (const std::string& warning : copy.warnings) warnings.append(warning);
  return py::dict(
      // cppcheck-suppress AssignmentIntegerToAddress ; "name"_a = value builds a keyword argument
      "signal"_a = array_of(signal), "rate"_a = rate_hz,
      "score"_a = tractus::utterance::write_score(copy.score), "frames"_a = frames,
      "labels"_a = labels, "speaker"_a = copy.speaker,
      // cppcheck-suppress AssignmentIntegerToAddress ; "name"_a = value builds a keyword argument
      "size"_a = copy.size, "model_size"_a = copy.model_size, "duration"_a = copy.duration_s,
      "warnings"_a = warnings);
}

tractus::copy::CopySettings copy_settings(const std::string& speaker, int sections,
                                          std::size_t threads) {
  tractus::copy::CopySettings settings;
  const auto choice = tractus::copy::speaker_choice(speaker);
  if (!choice) {
    throw std::invalid_argument("unknown speaker '" + speaker +
                                "' for a copy; the choices are auto, male, female, child");
  }
  settings.speaker = *choice;
  settings.sections = sections;
  settings.threads = threads;
  return settings;
}

using FloatArray = py::array_t<float, py::array::c_style | py::array::forcecast>;

std::span<const float> samples_of(const FloatArray& signal) {
  if (signal.ndim() != 1) throw std::invalid_argument("a recording must be a 1-D array of samples");
  return {signal.data(), static_cast<std::size_t>(signal.size())};
}

// Speech for Python: the core's session of one data folder, kept by the
// package between calls so that each speaker's data, vowel shapes and nose
// are read once. Each call releases the interpreter lock while it works;
// Ctrl-C ends a synthesis.
class PythonSpeechSession {
 public:
  explicit PythonSpeechSession(const std::string& model_dir)
      : model_dir_(model_dir), session_({std::filesystem::path(model_dir)}) {}

  // The copy of one recording; the size fit on `threads` threads.
  py::dict copy(const FloatArray& signal, int rate_hz, const std::string& speaker, int sections,
                std::size_t threads) {
    const tractus::copy::CopySettings settings = copy_settings(speaker, sections, threads);
    const std::span<const float> samples = samples_of(signal);
    SignalCheck check_signals;
    tractus::copy::CopyResult copy;
    std::vector<float> sound;
    const int copy_rate = tractus::copy::copy_rate_hz(rate_hz);
    {
      py::gil_scoped_release unlocked;
      copy = tractus::copy::copy_recording(
          samples, rate_hz, {model_dir_}, settings,
          [&](const tractus::copy::CopyProgress&) { check_signals(); });
      sound = session_.synthesise(
          copy.score, copy_rate, copy.speaker,
          [&](const tractus::synthesis::SynthesisProgress&) { check_signals(); });
    }
    return copy_dict(copy, std::move(sound), copy_rate);
  }

  // The copies of (signal, rate) pairs on `threads` workers, each as copy()
  // gives it; a refused recording's entry is the reason, as text.
  py::list copy_batch(const py::sequence& recordings, const std::string& speaker, int sections,
                      std::size_t threads) {
    const tractus::copy::CopySettings settings = copy_settings(speaker, sections, 0);
    std::vector<FloatArray> signals;
    std::vector<tractus::copy::BatchRecording> batch;
    signals.reserve(recordings.size());
    for (std::size_t i = 0; i < recordings.size(); ++i) {
      const py::tuple pair = recordings[i].cast<py::tuple>();
      signals.push_back(pair[0].cast<FloatArray>());
      try {
        batch.push_back({samples_of(signals.back()), pair[1].cast<int>()});
      } catch (const std::invalid_argument& error) {
        throw std::invalid_argument("recording " + std::to_string(i) + ": " + error.what());
      }
    }
    SignalCheck check_signals;
    std::vector<tractus::copy::BatchCopy> copies;
    std::vector<std::vector<float>> sounds(batch.size());
    {
      py::gil_scoped_release unlocked;
      copies = tractus::copy::copy_batch(batch, {model_dir_}, settings, threads,
                                         [&](std::size_t, std::size_t) { check_signals(); });
      // The copies spoken on as many workers, each on a synthesiser of its own.
      tractus::ThreadPool pool(tractus::worker_count(threads, batch.size()));
      std::vector<std::future<void>> spoken;
      for (std::size_t i = 0; i < copies.size(); ++i) {
        if (!copies[i].copy) continue;
        spoken.push_back(pool.submit([&, i] {
          sounds[i] = session_.synthesise(copies[i].copy->score,
                                          tractus::copy::copy_rate_hz(batch[i].rate_hz),
                                          copies[i].copy->speaker);
        }));
      }
      tractus::wait_for_all(spoken);
    }
    py::list out;
    for (std::size_t i = 0; i < copies.size(); ++i) {
      if (copies[i].copy) {
        out.append(copy_dict(*copies[i].copy, std::move(sounds[i]),
                             tractus::copy::copy_rate_hz(batch[i].rate_hz)));
      } else {
        out.append(py::str(copies[i].refusal));
      }
    }
    return out;
  }

  // The signal, the score (as the text of a score file), the segments, the
  // TextGrid and the label table of the phonemes or the text, and the
  // phonemes spoken with their durations.
  py::tuple say(const std::string& phonemes, const std::optional<std::string>& text,
                const std::string& speaker, const std::string& voice,
                const std::vector<std::pair<double, double>>& f0, double tempo, double rate,
                double sections, std::optional<double> vowel_ms,
                std::optional<double> transition_ms, bool raw) {
    tractus::utterance::SayRequest request;
    request.phonemes = phonemes;
    request.text = text;
    request.speaker = speaker;
    request.voice = voice;
    for (const auto& [time_ms, hz] : f0) request.f0.push_back({time_ms, hz});
    request.tempo = tempo;
    request.rate_hz = rate;
    request.sections = sections;
    request.vowel_ms = vowel_ms;
    request.transition_ms = transition_ms;
    request.raw = raw;
    SignalCheck check_signals;
    tractus::utterance::Speech speech;
    {
      py::gil_scoped_release unlocked;
      tractus::NullSink trace;
      tractus::MessageLinesSink process_output;
      speech = session_.say(request, trace, process_output,
                            [&](const tractus::synthesis::SynthesisProgress&) { check_signals(); });
    }
    speech.score.description = "tractus.say " + (text ? "--text " + *text : phonemes);
    const tractus::utterance::SpeechLabels& labels = speech.labels;
    py::list segments;
    for (const tractus::utterance::SpeechSegment& segment : labels.segments) {
      segments.append(py::make_tuple(
          segment.phone, segment.start_ms, segment.end_ms,
          segment.release_ms ? py::cast(*segment.release_ms) : py::none(),
          segment.word_number > 0 ? labels.words[segment.word_number - 1] : std::string(),
          segment.word_number));
    }
    return py::make_tuple(
        array_of(speech.signal), tractus::utterance::write_score(speech.score), segments,
        tractus::utterance::write_textgrid(tractus::utterance::speech_textgrid(labels)),
        tractus::utterance::write_label_table(labels), speech.phonemes);
  }

  // The raw signal of a score file's text at `rate_hz`, with the speaker's
  // nasal tract where the velum opens the port.
  py::array_t<float> synthesise_score(const std::string& score_text, double rate_hz,
                                      const std::string& speaker) {
    if (const auto problem = tractus::utterance::rate_problem(rate_hz)) {
      throw std::invalid_argument(*problem);
    }
    const tractus::utterance::Score score = tractus::utterance::read_score(score_text);
    tractus::utterance::check_voiced(score);
    SignalCheck check_signals;
    std::vector<float> signal;
    {
      py::gil_scoped_release unlocked;
      signal = session_.synthesise(
          score, static_cast<int>(rate_hz), speaker,
          [&](const tractus::synthesis::SynthesisProgress&) { check_signals(); });
    }
    return array_of(signal);
  }

 private:
  std::filesystem::path model_dir_;
  tractus::utterance::SpeechSession session_;
};

// "0:120,400:140" as (ms, Hz) pairs, by the core's reader.
std::vector<std::pair<double, double>> read_f0_contour(const std::string& text) {
  std::vector<std::pair<double, double>> pairs;
  for (const auto& b : tractus::utterance::read_f0_contour(text))
    pairs.emplace_back(b.time_ms, b.hz);
  return pairs;
}

// The preset of `name` among the presets below `model_dir` (exactly, else
// ignoring letter case), as every front end finds a preset.
py::array_t<double> preset(const std::string& name, const std::string& model_dir) {
  const tractus::utterance::Preset& found =
      tractus::utterance::PresetTable::load({std::filesystem::path(model_dir)}).find(name);
  return array_of(std::vector<double>(found.begin(), found.end()));
}

// The folder holding the speaker's data/ below `model_dir`.
std::string speaker_folder(const std::string& speaker, const std::string& model_dir) {
  return speaker_of(speaker, model_dir).data_folders.front().string();
}

// The speaker's size and voice, as the core reads its speaker file, in the
// layout of that file.
py::dict speaker_info(const std::string& speaker, const std::string& model_dir) {
  const tractus::utterance::SpeakerModel model = speaker_of(speaker, model_dir);
  const tractus::utterance::Voice& voice = model.voice;
  return py::dict(
      "name"_a = model.name, "description"_a = model.description,
      // cppcheck-suppress AssignmentIntegerToAddress ; "name"_a = value builds a keyword argument
      "size"_a = model.size,
      "voice"_a = py::dict("f0_start_hz"_a = voice.f0_start_hz, "f0_end_hz"_a = voice.f0_end_hz,
                           "vocal_fold_length"_a = voice.vocal_fold_length,
                           "slow_area_cm2"_a = voice.slow_area_cm2,
                           "pulse_area_cm2"_a = voice.pulse_area_cm2));
}

// The presets of data/presets.json below `model_dir`, by the core's reader,
// which every front end shares.
py::dict presets(const std::string& model_dir) {
  const auto table = tractus::utterance::PresetTable::load({std::filesystem::path(model_dir)});
  py::dict named;
  for (const std::string& name : table.names()) {
    const tractus::utterance::Preset& preset = table.find(name);
    named[py::str(name)] = array_of(std::vector<double>(preset.begin(), preset.end()));
  }
  return named;
}

}  // namespace

PYBIND11_MODULE(_tractus, module) {
  module.doc() = "Compiled core of the tractus package; use the functions of tractus itself.";
  py::register_exception<tractus::analysis::AnalysisError>(module, "AnalysisError",
                                                           PyExc_ValueError);
  py::register_exception<tractus::utterance::ScoreError>(module, "ScoreError", PyExc_ValueError);
  py::register_exception<tractus::utterance::TextError>(module, "TextError", PyExc_ValueError);
  // Registered later, so tried first: the Python error carries the
  // explanation (the file and the folders tried), not only the host's text.
  // pybind11 takes translators of a std::exception_ptr by value.
  // NOLINTNEXTLINE(performance-unnecessary-value-param)
  py::register_exception_translator([](std::exception_ptr pending) {
    try {
      if (pending) std::rethrow_exception(pending);
    } catch (const tractus::analysis::AnalysisError& error) {
      const py::object type = py::module_::import("tractus._tractus").attr("AnalysisError");
      PyErr_SetString(type.ptr(), error.explanation());
    } catch (const tractus::utterance::TextError& error) {
      // A ValueError that names the problem and the characters at fault.
      const py::object type = py::module_::import("tractus._tractus").attr("TextError");
      const py::object raised = type(error.what());
      raised.attr("problem") = std::string(tractus::utterance::text_problem_name(error.problem()));
      const tractus::utterance::TextSpan& where = error.where();
      raised.attr("character_offset") = where.character_offset;
      raised.attr("character_length") = where.character_length;
      raised.attr("byte_offset") = where.byte_offset;
      raised.attr("byte_length") = where.byte_length;
      PyErr_SetObject(type.ptr(), raised.ptr());
    } catch (const tractus::utterance::ScoreError& error) {
      // A ValueError that names the score's matrix, column and place.
      const py::object type = py::module_::import("tractus._tractus").attr("ScoreError");
      const py::object raised = type(error.what());
      raised.attr("matrix") = error.matrix();
      raised.attr("column") = error.column();
      raised.attr("place") = error.place();
      PyErr_SetObject(type.ptr(), raised.ptr());
    }
  });
  module.def("analyse", &analyse, "tractcfg"_a, "phycons"_a, "p3cfg"_a, "model_dir"_a);
  module.def("analyse_batch", &analyse_batch, "tractcfg"_a, "phycons"_a, "rows"_a, "model_dir"_a,
             "threads"_a, "area_functions"_a);
  module.def("synthesise_batch", &synthesise_batch, "calls"_a, "threads"_a);
  module.def("analyse_tube", &analyse_tube, "lengths"_a, "areas"_a, "tractcfg"_a, "phycons"_a,
             "nasal_area"_a, "coupling_section"_a, "freqs"_a, "model_dir"_a);
  module.def("fit", &fit, "targets"_a, "tractcfg"_a, "phycons"_a, "nasal_area"_a, "starts"_a,
             "speaker"_a, "speaker_size"_a, "model_dir"_a);
  module.def("fit_track", &fit_track, "frames"_a, "tractcfg"_a, "phycons"_a, "nasal_area"_a,
             "starts"_a, "speaker"_a, "speaker_size"_a, "smoothness"_a, "model_dir"_a);
  // The input policy of the core, for the checks of tractus/__init__.py:
  // each returns the reason a value is refused, or None.
  namespace policy = tractus::analysis;
  module.def("finite_problem", [](const std::string& name, const CArray& values) {
    return policy::finite_problem(name, {values.data(), static_cast<std::size_t>(values.size())});
  });
  module.def("switches_problem", [](const std::string& name, const CArray& values) {
    return policy::switches_problem(name, {values.data(), static_cast<std::size_t>(values.size())});
  });
  module.def("constants_problem", [](const std::string& name, const CArray& values) {
    return policy::constants_problem(name,
                                     {values.data(), static_cast<std::size_t>(values.size())});
  });
  module.def("parameters_problem", [](const std::string& name, const CArray& values) {
    return policy::parameters_problem(name,
                                      {values.data(), static_cast<std::size_t>(values.size())});
  });
  module.def("nasal_area_problem", &policy::nasal_area_problem);
  module.def("track_shape_problem", &policy::track_shape_problem);
  module.def("area_matrix_shape_problem", &policy::area_matrix_shape_problem);
  module.def("tube_columns_problem", &policy::tube_columns_problem);
  py::list names;
  for (const std::string_view name : policy::parameter_names) names.append(std::string(name));
  module.attr("parameter_names") = py::tuple(names);
  module.def("all_cores", &tractus::all_cores);
  py::register_exception<tractus::utterance::PresetsFileError>(module, "PresetsFileError",
                                                               PyExc_ValueError);
  module.def("presets", &presets, "model_dir"_a);
  module.attr("max_threads") = tractus::max_thread_count;
  // The speech's other data files, refused or malformed, refuse the call.
  py::register_exception<tractus::utterance::PhonemesFileError>(module, "PhonemesFileError",
                                                                PyExc_ValueError);
  py::register_exception<tractus::utterance::NasalTractFileError>(module, "NasalTractFileError",
                                                                  PyExc_ValueError);
  // The English data files and the prosody file refuse as the other data
  // files do.
  py::register_exception<tractus::utterance::EnglishDataError>(module, "EnglishDataError",
                                                               PyExc_ValueError);
  py::register_exception<tractus::utterance::ProsodyFileError>(module, "ProsodyFileError",
                                                               PyExc_ValueError);
  py::class_<PythonSpeechSession>(module, "SpeechSession")
      .def(py::init<const std::string&>(), "model_dir"_a)
      .def("say", &PythonSpeechSession::say, "phonemes"_a, "text"_a, "speaker"_a, "voice"_a, "f0"_a,
           "tempo"_a, "rate"_a, "sections"_a, "vowel_ms"_a, "transition_ms"_a, "raw"_a)
      .def("synthesise_score", &PythonSpeechSession::synthesise_score, "score"_a, "rate"_a,
           "speaker"_a)
      .def("copy", &PythonSpeechSession::copy, "signal"_a, "rate"_a, "speaker"_a, "sections"_a,
           "threads"_a)
      .def("copy_batch", &PythonSpeechSession::copy_batch, "recordings"_a, "speaker"_a,
           "sections"_a, "threads"_a);
  // A recording that the analysis or the copy refuses is a ValueError.
  py::register_exception<tractus::recording::RecordingError>(module, "RecordingError",
                                                             PyExc_ValueError);
  py::register_exception<tractus::copy::CopyError>(module, "CopyError", PyExc_ValueError);
  module.attr("lowest_recording_rate") = tractus::recording::lowest_rate_hz;
  module.attr("highest_recording_rate") = tractus::recording::highest_rate_hz;
  module.def("read_f0_contour", &read_f0_contour, "text"_a);
  // A text argument is refused whole where it holds a NUL, which the core's
  // C strings would end at; and a raw that is no switch, in one wording.
  module.def("nul_character_problem", &tractus::files::nul_character_problem, "name"_a, "text"_a);
  module.attr("raw_refusal") = std::string(tractus::utterance::raw_refusal);
  module.def("preset", &preset, "name"_a, "model_dir"_a);
  module.def("start_count_problem", &tractus::inversion::start_count_problem, "starts"_a);
  // The limits of speech and of the fit, for the docstrings and checks.
  module.attr("offered_rates") = py::tuple(py::cast(std::vector<int>(
      tractus::synthesis::offered_rates_hz.begin(), tractus::synthesis::offered_rates_hz.end())));
  module.attr("max_sections") = tractus::synthesis::max_sections;
  module.attr("most_start_count") = tractus::inversion::most_start_count;
  // A speaker's missing folder or faulty speaker file refuses the call;
  // an unknown name is a std::invalid_argument, a ValueError already.
  py::register_exception<tractus::utterance::SpeakerFileError>(module, "SpeakerFileError",
                                                               PyExc_ValueError);
  module.def("speaker_folder", &speaker_folder, "speaker"_a, "model_dir"_a);
  module.def("speaker_info", &speaker_info, "speaker"_a, "model_dir"_a);
  py::list speakers;
  for (const std::string_view name : tractus::utterance::speaker_names) {
    speakers.append(std::string(name));
  }
  module.attr("speaker_names") = py::tuple(speakers);
  py::class_<PythonSynthesiser>(module, "Synthesiser")
      .def(py::init<>())
      .def("synthesise", &PythonSynthesiser::synthesise, "inputs"_a,
           // cppcheck-suppress AssignmentIntegerToAddress ; "name"_a = value builds a keyword
           // argument
           "rate"_a = tractus::synthesis::output_rate_hz, "velum"_a = py::none(),
           "model_dir"_a = std::string(), "turbulence"_a = std::string("cubic"))
      .def_property_readonly("noise_offset", &PythonSynthesiser::noise_offset);
}
