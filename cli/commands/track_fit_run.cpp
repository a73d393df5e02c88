// tractus fit --track: a measured formant track fitted frame by frame, the
// parameter track written as CSV (or JSON), and a score that resynthesises
// it.
#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

#include "command_error.hpp"
#include "commands.hpp"
#include "json_text.hpp"
#include "messages.hpp"
#include "number_options.hpp"
#include "output_file.hpp"
#include "track_file.hpp"
#include "tractus/data_folder.hpp"
#include "tractus/score.hpp"
#include "tractus/score_file.hpp"
#include "tractus/speech.hpp"
#include "tractus/synthesis.hpp"
#include "tractus/utterance.hpp"

namespace tractus::cli {

namespace {

// The glottis of the resynthesis: voicing ramps in before the first frame
// and out after the last, over this time.
constexpr double voicing_ramp_ms = 50.0;
// The tube sections of the resynthesis, as of `tractus say`.
constexpr int score_sections = utterance::default_sections;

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

// The score of a track: each frame's area function (nss areas) at its time
// after `start_s`, voiced throughout by `voice`; `dx` is the length of a
// section.
Score track_score(const std::vector<double>& times_s, double start_s,
                  std::vector<std::vector<double>> areas, double dx,
                  const utterance::HeldVoice& voice) {
  Score score;
  score.description = "tractus fit --track";
  score.nss = score_sections;
  score.dx = dx;
  for (std::size_t k = 0; k < times_s.size(); ++k) {
    AreaBreakpoint breakpoint;
    breakpoint.time_ms = voicing_ramp_ms + 1000.0 * (times_s[k] - start_s);
    breakpoint.areas = std::move(areas[k]);
    score.area_functions.push_back(std::move(breakpoint));
  }
  const double end_ms = score.area_functions.back().time_ms + voicing_ramp_ms;
  score.TAg0 = {{0.0, voice.slow_area_cm2, 1.0}, {end_ms, voice.slow_area_cm2, 1.0}};
  score.TAgP = {{0.0, 0.0, 1.0},
                {voicing_ramp_ms, voice.pulse_area_cm2, 1.0},
                {end_ms - voicing_ramp_ms, voice.pulse_area_cm2, 1.0},
                {end_ms, 0.0, 1.0}};
  score.TF0 = {{0.0, voice.f0_start_hz, 1.0}, {end_ms, voice.f0_end_hz, 1.0}};
  return score;
}

// The voice of the speaker's vowels in `tractus say`, the modal voice of the
// phoneme table: a slow glottal area between the pulses damps F1 and lowers
// it, which a resynthesis of formants must not do.
utterance::HeldVoice spoken_vowel_voice(const CommandContext& context) {
  std::vector<std::filesystem::path> folders = context.data_folders;
  folders.insert(folders.end(), context.shared_data_folders.begin(),
                 context.shared_data_folders.end());
  utterance::SpeechSettings settings;
  utterance::use_speaker_voice(context.speaker, settings);
  try {
    return utterance::held_voice(utterance::PhonemeTable::load(folders), settings);
  } catch (const utterance::PhonemesFileError& error) {
    throw CommandError(ExitCode::bad_file, error.what());
  }
}

// The score of the fitted track: each frame's shape analysed, voiced by
// `voice`.
Score fitted_track_score(const inversion::TrackFitResult& track, const AcousticOptions& acoustics,
                         const utterance::HeldVoice& voice, CommandContext& context) {
  analysis::Analysis analysis(context.data_folders);
  std::vector<std::vector<double>> areas;
  areas.reserve(track.frames.size());
  double length_sum = 0.0;
  for (const inversion::FitResult& frame : track.frames) {
    std::array<double, 8> p3cfg{};
    std::copy(frame.parameters.begin(), frame.parameters.end(), p3cfg.begin());
    const analysis::AnalysisResult result =
        run_analysis(analysis, analysis_input(acoustics, p3cfg), false, context);
    for (const TubeSection& section : result.area_function) length_sum += section.length;
    areas.push_back(utterance::equal_length_areas(result.area_function, score_sections));
  }
  const double dx = length_sum / static_cast<double>(track.frames.size()) / score_sections;
  return track_score(track.times_s, track.times_s.front(), std::move(areas), dx, voice);
}

// The synthesis's check of the score of the frames at `times_s` after
// `start_s`, with stand-ins for the fitted shapes, which the analysis keeps
// finite, and for the voice: only the times can make it refuse the score.
CallCheck check_score_times(const std::vector<double>& times_s, double start_s) {
  const Score score = track_score(
      times_s, start_s,
      std::vector<std::vector<double>>(times_s.size(), std::vector<double>(score_sections, 1.0)),
      1.0, {0.0, 0.2, 100.0, 100.0});
  return synthesis::check_input(utterance::ScoreMatrices(score).input());
}

// The times of a score come from the track alone, so a score that the
// synthesis would refuse (frames on one sample, a track past the hour) is
// refused before the fit, and nothing is written; the message names the
// frames.
void refuse_unsynthesisable_times(const std::vector<inversion::FormantFrame>& frames) {
  std::vector<double> times_s;
  times_s.reserve(frames.size());
  for (const inversion::FormantFrame& frame : frames) times_s.push_back(frame.time_s);
  const CallCheck whole = check_score_times(times_s, times_s.front());
  if (whole.passed) return;
  const double hour_s = utterance::longest_speech_ms / 1000.0;
  const double score_s = times_s.back() - times_s.front() + 2.0 * voicing_ramp_ms / 1000.0;
  if (!(score_s <= hour_s)) {
    throw CommandError(ExitCode::refused, messages::track_too_long(score_s, hour_s));
  }
  for (std::size_t k = 1; k < times_s.size(); ++k) {
    if (!check_score_times({times_s[k - 1], times_s[k]}, times_s.front()).passed) {
      throw CommandError(ExitCode::refused,
                         messages::track_frames_on_one_sample(k, times_s[k - 1], times_s[k]));
    }
  }
  throw CommandError(ExitCode::refused, messages::synthesis_refused(whole.reason));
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
  // The shared folders' data files include those of every speaker below them.
  refuse_shared_files(inputs, outputs, utterance::data_files_below(context.shared_data_folders));

  FormantTrackFile file;
  try {
    file = parse_formant_track(read_text_file(path, files::FileKind::track));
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
  std::optional<utterance::HeldVoice> voice;
  if (options.score_out) {
    refuse_unsynthesisable_times(file.frames);
    voice = spoken_vowel_voice(context);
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
    const Score score = fitted_track_score(track, options.acoustics, *voice, context);
    write_text_output(*options.score_out, utterance::write_score(score));
  }
  if (options.json) {
    context.out << track_json(track, settings.first_frame.speaker_size).dump(2) << '\n';
  } else {
    context.out << track_csv(track);
  }
}

}  // namespace tractus::cli
