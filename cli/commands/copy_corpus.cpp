// tractus copy of several recordings: all of them read first, copied by
// the core's batch on --jobs workers, spoken on as many, and written into
// one folder with a summary table.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <future>
#include <map>
#include <string>
#include <system_error>

#include "command_error.hpp"
#include "copy_run.hpp"
#include "messages.hpp"
#include "output_file.hpp"
#include "tractus/data_folder.hpp"
#include "tractus/score_file.hpp"
#include "tractus/thread_pool.hpp"

namespace tractus::cli {

namespace fs = std::filesystem;

namespace {

// The outputs of one recording, each named for it.
struct CorpusFiles {
  fs::path sound;
  fs::path score;
  fs::path tracks;
  fs::path textgrid;
};

// The extension is appended to the stem rather than replaced: "a.b.wav" has the stem "a.b" and
// gives "a.b.json", where replacing an extension would give "a.json".
CorpusFiles files_of(const fs::path& folder, const std::string& stem) {
  return {folder / (stem + ".wav"), folder / (stem + ".json"), folder / (stem + ".csv"),
          folder / (stem + ".TextGrid")};
}

// The median over the fitted frames of how far the fitted articulation's
// formant i misses the recording's, %; NaN without a fitted frame.
double median_miss_percent(const copy::CopyResult& copy, std::size_t i) {
  std::vector<double> misses;
  for (const copy::CopyFrame& frame : copy.frames) {
    const double reached = frame.copy_formants_hz[i];
    const double wanted = frame.recording_formants_hz[i];
    // Frames without a fit or without a measured formant are left out. A NaN would also break the
    // ordering that nth_element needs.
    if (std::isfinite(reached) && std::isfinite(wanted)) {
      // Reaching 550 Hz where 500 Hz was wanted gives 100 * |1.1 - 1| = 10 %; 450 Hz gives 10 % as
      // well.
      misses.push_back(100.0 * std::abs(reached / wanted - 1.0));
    }
  }
  if (misses.empty()) return std::nan("");
  // With an even count this is the upper of the two middle values, not their mean: of 1, 2, 4 and
  // 8 it picks index 2, the 4.
  const auto middle = misses.begin() + static_cast<std::ptrdiff_t>(misses.size() / 2);
  std::nth_element(misses.begin(), middle, misses.end());
  return *middle;
}

// With `fitted` it counts the frames whose first copy formant is finite, otherwise those labelled
// voiced. The two counts are taken independently of each other.
std::size_t frames_with(const copy::CopyResult& copy, bool fitted) {
  return static_cast<std::size_t>(
      std::count_if(copy.frames.begin(), copy.frames.end(), [fitted](const copy::CopyFrame& f) {
        return fitted ? std::isfinite(f.copy_formants_hz[0])
                      : f.label == recording::FrameLabel::voiced;
      }));
}

// A field of the summary's CSV: quoted where it holds a comma, a quote or
// a line break.
std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    // A quote inside a quoted field is doubled: the name a"b.wav becomes "a""b.wav".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// Points into the vectors of run_copy_corpus, which must neither be resized nor go away while the
// rows are in use.
struct SummaryRow {
  std::string name;
  const Recording* recording = nullptr;
  const copy::BatchCopy* copy = nullptr;
};

std::string summary_csv(const std::vector<SummaryRow>& rows) {
  std::string text =
      "recording,duration_s,rate_hz,speaker,size,voiced_frames,fitted_frames,F1_miss_percent,"
      "F2_miss_percent,F3_miss_percent,warnings,refusal\n";
  std::array<char, 256> line{};
  for (const SummaryRow& row : rows) {
    const double duration = static_cast<double>(row.recording->samples.size()) /
                            static_cast<double>(row.recording->rate_hz);
    text += csv_field(row.name);
    std::snprintf(line.data(), line.size(), ",%.3f,%d", duration, row.recording->rate_hz);
    text += line.data();
    // A refused recording still has its duration and rate. The columns from speaker to warnings
    // stay empty, and the reason goes into the last one.
    if (!row.copy->copy) {
      text += ",,,,,,,,," + csv_field(row.copy->refusal) + "\n";
      continue;
    }
    const copy::CopyResult& copy = *row.copy->copy;
    // The comma before the line break leaves the refusal column empty, so both kinds of row have
    // as many fields as the header.
    std::snprintf(line.data(), line.size(), ",%s,%.3f,%zu,%zu,%.2f,%.2f,%.2f,%zu,\n",
                  copy.speaker.c_str(), copy.size, frames_with(copy, false),
                  frames_with(copy, true), median_miss_percent(copy, 0),
                  median_miss_percent(copy, 1), median_miss_percent(copy, 2), copy.warnings.size());
    text += line.data();
  }
  return text;
}

// The summary as a table for the terminal.
std::string summary_table(const std::vector<SummaryRow>& rows) {
  // The length of the heading "recording", so the column is never narrower than its title.
  std::size_t width = 9;
  for (const SummaryRow& row : rows) width = std::max(width, row.name.size());
  std::array<char, 512> line{};
  std::snprintf(line.data(), line.size(), "%-*s  %7s  %-7s %5s  %6s  %13s\n",
                static_cast<int>(width), "recording", "dur s", "speaker", "size", "fitted",
                "F1 F2 F3 miss");
  std::string text = line.data();
  for (const SummaryRow& row : rows) {
    const double duration = static_cast<double>(row.recording->samples.size()) /
                            static_cast<double>(row.recording->rate_hz);
    if (!row.copy->copy) {
      std::snprintf(line.data(), line.size(), "%-*s  %7.2f  refused: %s\n", static_cast<int>(width),
                    row.name.c_str(), duration, row.copy->refusal.c_str());
    } else {
      const copy::CopyResult& copy = *row.copy->copy;
      std::snprintf(line.data(), line.size(),
                    "%-*s  %7.2f  %-7s %5.3f  %6zu  %3.1f %3.1f %3.1f %%\n",
                    static_cast<int>(width), row.name.c_str(), duration, copy.speaker.c_str(),
                    copy.size, frames_with(copy, true), median_miss_percent(copy, 0),
                    median_miss_percent(copy, 1), median_miss_percent(copy, 2));
    }
    text += line.data();
  }
  return text;
}

}  // namespace

void run_copy_corpus(const CopyOptions& options, const std::vector<fs::path>& inputs,
                     CommandContext& context) {
  // These options name one file each and could not hold several copies, so they are refused rather
  // than ignored.
  for (const auto& [option, given] :
       {std::pair{"-o", !options.output.empty()}, std::pair{"--score-out", bool(options.score_out)},
        std::pair{"--tracks", bool(options.tracks)},
        std::pair{"--textgrid", bool(options.textgrid)}, std::pair{"--plot", bool(options.plot)}}) {
    if (given) throw CommandError(ExitCode::bad_option, messages::option_of_one_recording(option));
  }
  const fs::path folder(*options.out_dir);
  std::map<std::string, fs::path> stems;
  std::vector<NamedFile> outputs;
  std::vector<NamedFile> named_inputs;
  for (const fs::path& input : inputs) {
    const std::string stem = input.stem().string();
    // The outputs are named by stem alone, so a/one.wav and b/one.wav would both write one.json.
    // emplace keeps the earlier entry, which lets the message name both recordings.
    const auto [place, fresh] = stems.emplace(stem, input);
    if (!fresh) {
      throw CommandError(ExitCode::bad_option,
                         messages::same_name_twice(stem, place->second.string(), input.string()));
    }
    const CorpusFiles files = files_of(folder, stem);
    for (const fs::path& output : {files.sound, files.score, files.tracks, files.textgrid}) {
      outputs.push_back({"--out-dir", output});
    }
    named_inputs.push_back({"the recording", input});
  }
  outputs.push_back({"--out-dir", folder / "summary.csv"});
  const std::vector<fs::path> data_folders = copy_data_folders(context);
  // Runs on the complete list of outputs, summary.csv included, before the folder is made or a
  // recording read.
  refuse_shared_files(named_inputs, outputs, utterance::data_files_below(data_folders));

  // Every recording is read before any is copied: a file that is no WAV
  // ends the command with nothing written.
  std::vector<Recording> recordings;
  recordings.reserve(inputs.size());
  for (const fs::path& input : inputs) recordings.push_back(read_wav(input));
  std::error_code error;
  // The error of this call is not looked at; the test after it decides. A folder that exists
  // already is fine, while a file of that name or a failed creation ends the command.
  fs::create_directories(folder, error);
  if (!fs::is_directory(folder, error)) {
    throw CommandError(ExitCode::write_failed, messages::out_dir_not_folder(folder.string()));
  }

  // Index i stands for the same recording in inputs, recordings, batch, copies, signals and
  // silent; the loops below depend on it.
  std::vector<copy::BatchRecording> batch;
  batch.reserve(recordings.size());
  for (const Recording& recording : recordings) {
    batch.push_back({recording.samples, recording.rate_hz});
  }
  copy::CopySettings settings = copy_settings(options);
  // A refused recording comes back as an entry without a copy but with a reason, so the others
  // still go on.
  std::vector<copy::BatchCopy> copies;
  {
    ProgressBar bar(context.err, context.err_is_terminal);
    run_copy_work([&] {
      copies = copy::copy_batch(
          batch, data_folders, settings, static_cast<std::size_t>(options.jobs),
          [&bar](std::size_t done, std::size_t total) {
            bar.show("copying", static_cast<double>(done) / static_cast<double>(total),
                     std::to_string(done) + " of " + std::to_string(total) + " recordings");
          });
    });
  }

  // The copies spoken on as many workers, each on a synthesiser of its own.
  utterance::SpeechSession session(context.shared_data_folders);
  // Sized before the workers start: each task writes only its own element, so no lock is needed as
  // long as the vector is not resized.
  std::vector<std::vector<float>> signals(copies.size());
  // Char rather than bool, because vector<bool> packs its elements into shared bytes and
  // neighbouring writes from two threads would race.
  std::vector<char> silent(copies.size(), 0);
  {
    ThreadPool pool(worker_count(static_cast<std::size_t>(options.jobs), copies.size()));
    std::vector<std::future<void>> spoken;
    for (std::size_t i = 0; i < copies.size(); ++i) {
      if (!copies[i].copy) continue;
      // `i` is captured by value, since the loop moves on before the task runs. The rest is
      // captured by reference and stays alive because the block waits for every task.
      spoken.push_back(pool.submit([&, i] {
        bool quiet = false;
        signals[i] =
            speak_copy(session, *copies[i].copy, copy::copy_rate_hz(recordings[i].rate_hz), quiet);
        silent[i] = quiet ? 1 : 0;
      }));
    }
    // Every synthesis ends before the first failure is passed on.
    wait_for_all(spoken);
  }

  std::vector<SummaryRow> rows;
  std::size_t refused = 0;
  // Back on one thread, so files and messages come in the order of the inputs. A failed synthesis
  // has already been thrown by wait_for_all, before the first file is written.
  for (std::size_t i = 0; i < copies.size(); ++i) {
    const std::string name = inputs[i].filename().string();
    // Added before the test for a refusal, so that refused recordings appear in the summary too.
    rows.push_back({name, &recordings[i], &copies[i]});
    if (!copies[i].copy) {
      ++refused;
      context.err << name << ": " << messages::copy_refused(copies[i].refusal) << '\n';
      continue;
    }
    copy::CopyResult& copy = *copies[i].copy;
    copy.score.description = "tractus copy " + name;
    warn_of_copy(copy, name + ": ", context.err);
    const CorpusFiles files = files_of(folder, inputs[i].stem().string());
    write_text_output(files.score, utterance::write_score(copy.score));
    write_text_output(files.tracks, copy::frame_table_csv(copy));
    write_text_output(files.textgrid, copy::labels_textgrid(copy));
    SoundOptions sound;
    sound.output = files.sound.string();
    sound.format = options.format;
    sound.rate_hz = copy::copy_rate_hz(recordings[i].rate_hz);
    // The table at the end replaces a line for every sound file; the user's --quiet decides about
    // that table.
    sound.quiet = true;
    // Starts the line that write_signal goes on with its warning for a silent signal, so that it
    // names the recording.
    if (silent[i] != 0) context.err << name << ": ";
    write_signal(signals[i], silent[i] != 0, sound, context);
  }
  write_text_output(folder / "summary.csv", summary_csv(rows));
  if (!options.quiet) {
    context.out << summary_table(rows)
                << messages::wrote_corpus(copies.size() - refused, folder.string()) << '\n';
  }
  // Thrown last, so the copies that succeeded and the summary are kept while the command still
  // ends as refused.
  if (refused > 0) {
    throw CommandError(ExitCode::refused, messages::recordings_refused(refused, copies.size()));
  }
}

}  // namespace tractus::cli
