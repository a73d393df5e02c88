// tractus fit --track: a measured formant track fitted frame by frame, the
// parameter track written as CSV (or JSON), and a score that resynthesises
// it.
#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "command_error.hpp"
#include "commands.hpp"
#include "json_text.hpp"
#include "messages.hpp"
#include "number_options.hpp"
#include "output_file.hpp"
#include "track_file.hpp"
#include "tractus/score_file.hpp"
#include "tractus/utterance.hpp"

namespace tractus::cli {

namespace {

// The glottis of the resynthesis: voicing ramps in before the first frame
// and out after the last, over this time.
constexpr double voicing_ramp_ms = 50.0;

std::string track_csv(const inversion::TrackFitResult& track) {
  std::string text = "time_s";
  for (int j = 0; j < inversion::fitted_parameter_count; ++j) {
    text += "," + std::string(inversion::parameter_name(j));
  }
  for (int i = 1; i <= inversion::fitted_formant_count; ++i) {
    text += ",F" + std::to_string(i) + "_target_hz,F" + std::to_string(i) + "_hz";
  }
  text += ",warnings\n";
  std::array<char, 64> number{};
  for (std::size_t k = 0; k < track.frames.size(); ++k) {
    const inversion::FitResult& frame = track.frames[k];
    std::snprintf(number.data(), number.size(), "%.6g", track.times_s[k]);
    text += number.data();
    for (const double p : frame.parameters) {
      std::snprintf(number.data(), number.size(), ",%.4f", p);
      text += number.data();
    }
    for (int i = 0; i < inversion::fitted_formant_count; ++i) {
      std::snprintf(number.data(), number.size(), ",%.1f,%.1f", frame.targets_hz[i],
                    frame.reached_hz[i]);
      text += number.data();
    }
    text += "," + std::to_string(inversion::fit_warnings(frame).size()) + "\n";
  }
  return text;
}

nlohmann::ordered_json track_json(const inversion::TrackFitResult& track, double speaker_size) {
  nlohmann::ordered_json document;
  document["parameter_names"] = parameter_names_json();
  nlohmann::ordered_json frames = nlohmann::ordered_json::array();
  for (std::size_t k = 0; k < track.frames.size(); ++k) {
    nlohmann::ordered_json frame = fit_json(track.frames[k], speaker_size);
    nlohmann::ordered_json entry;
    entry["time_s"] = track.times_s[k];
    for (const auto& [key, value] : frame.items()) {
      if (key != "parameter_names") entry[key] = value;
    }
    frames.push_back(entry);
  }
  document["frames"] = frames;
  return document;
}

// Every frame's shape at its time, voiced throughout with the glottal
// settings of `tractus say`.
Score track_score(const inversion::TrackFitResult& track, const AcousticOptions& acoustics,
                  CommandContext& context) {
  const utterance::UtteranceSettings voice;
  analysis::Analysis analysis(context.data_folders);
  Score score;
  score.description = "tractus fit --track";
  score.nss = voice.sections;
  double length_sum = 0.0;
  const double start_s = track.times_s.front();
  for (std::size_t k = 0; k < track.frames.size(); ++k) {
    std::array<double, 8> p3cfg{};
    std::copy(track.frames[k].parameters.begin(), track.frames[k].parameters.end(), p3cfg.begin());
    const analysis::AnalysisResult result =
        run_analysis(analysis, analysis_input(acoustics, p3cfg), false, context);
    for (const TubeSection& section : result.area_function) length_sum += section.length;
    AreaBreakpoint breakpoint;
    breakpoint.time_ms = voicing_ramp_ms + 1000.0 * (track.times_s[k] - start_s);
    breakpoint.areas = utterance::equal_length_areas(result.area_function, voice.sections);
    score.area_functions.push_back(std::move(breakpoint));
  }
  score.dx = length_sum / static_cast<double>(track.frames.size()) / voice.sections;
  const double end_ms = score.area_functions.back().time_ms + voicing_ramp_ms;
  score.TAg0 = {{0.0, voice.slow_area_cm2, 1.0}, {end_ms, voice.slow_area_cm2, 1.0}};
  score.TAgP = {{0.0, 0.0, 1.0},
                {voicing_ramp_ms, voice.pulse_area_cm2, 1.0},
                {end_ms - voicing_ramp_ms, voice.pulse_area_cm2, 1.0},
                {end_ms, 0.0, 1.0}};
  score.TF0 = {{0.0, voice.f0_start_hz, 1.0}, {end_ms, voice.f0_end_hz, 1.0}};
  return score;
}

std::string line_list(const std::vector<std::size_t>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size() && i < 10; ++i) {
    text += (i == 0 ? "" : ", ") + std::to_string(lines[i]);
  }
  if (lines.size() > 10) text += ", ...";
  return text;
}

}  // namespace

CLI::Option* add_track_options(CLI::App& command, FitOptions& options) {
  CLI::Option* track = command.add_option(
      "--track", options.track,
      "Fit every frame of a formant track: the table Praat writes from a Formant (time(s), "
      "F1(Hz), F2(Hz), F3(Hz) columns, by header) or a CSV with the header time,F1,F2,F3");
  command
      .add_option("--score-out", options.score_out,
                  "With --track: also write a score (JSON) that resynthesises the track")
      ->needs(track);
  command
      .add_option("--smoothness", options.smoothness,
                  "With --track: weight of the pull of each frame toward its neighbours")
      ->check(decimal_number())
      ->needs(track)
      ->capture_default_str();
  return track;
}

void run_fit_track(const FitOptions& options, CommandContext& context) {
  const std::string& path = *options.track;
  const std::array<NamedFile, 1> inputs{NamedFile{"--track", path}};
  std::vector<NamedFile> outputs;
  if (options.score_out) outputs.push_back({"--score-out", *options.score_out});
  refuse_shared_files(inputs, outputs);

  FormantTrackFile file;
  try {
    file = parse_formant_track(read_text_file(path));
  } catch (const FileFormatError& error) {
    throw CommandError(ExitCode::bad_file, messages::in_file(path, error.what()));
  }
  if (!file.undefined_lines.empty()) {
    context.err << "tractus fit: warning: " << path << ": left out " << file.undefined_lines.size()
                << " frames with an undefined time or formant (lines "
                << line_list(file.undefined_lines) << ")\n";
  }
  if (file.frames.empty()) {
    throw CommandError(ExitCode::bad_file,
                       messages::in_file(path, "no frame has the time, F1, F2 and F3 defined"));
  }

  inversion::TrackFitSettings settings;
  settings.first_frame = fit_settings(options, context);
  settings.smoothness = options.smoothness;
  inversion::TrackFitResult track;
  try {
    track = inversion::fit_track(context.data_folders, file.frames, settings);
  } catch (const std::invalid_argument& refusal) {
    throw CommandError(ExitCode::refused, messages::fit_refused(refusal.what()));
  } catch (const analysis::AnalysisError& refusal) {
    throw CommandError(ExitCode::refused, messages::analysis_refused(refusal.explanation()));
  }
  std::array<char, 64> place{};
  for (std::size_t k = 0; k < track.frames.size(); ++k) {
    std::snprintf(place.data(), place.size(), "frame %zu (%.4g s): ", k + 1, track.times_s[k]);
    warn(inversion::fit_warnings(track.frames[k]), place.data(), context.err);
  }
  if (options.score_out) {
    write_text_output(*options.score_out,
                      utterance::write_score(track_score(track, options.acoustics, context)));
  }
  if (options.json) {
    context.out << track_json(track, settings.first_frame.speaker_size).dump(2) << '\n';
  } else {
    context.out << track_csv(track);
  }
}

}  // namespace tractus::cli
