/*
 * Draws a recording and its copy as one gnuplot picture of three panels: two spectrograms with
 * formants over them, and the articulatory parameters over time. `plot_copy` computes both
 * spectrograms up to a common frequency and hands `draw_with_gnuplot` a callback, which writes
 * four data files and returns the script that reads them. The writer and the script share an
 * unchecked layout: the order of the binary levels and the column numbers of the text tables. A
 * change on one side needs the same change on the other.
 */
#include "copy_plot.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "command_error.hpp"
#include "messages.hpp"
#include "tractus/input_policy.hpp"

namespace tractus::cli {

namespace fs = std::filesystem;

namespace {

// Levels below the loudest that the picture tells apart, dB.
constexpr double shown_range_db = 50.0;

// Opens the file, lets `write` fill it and reports any failure as `write_failed`. The stream is
// closed before the second test because buffered data may reach the disk only then, so a full disk
// might not show earlier.
template <class Write>
void write_data_file(const fs::path& path, std::ios::openmode mode, Write&& write) {
  std::ofstream file(path, mode);
  if (!file) throw CommandError(ExitCode::write_failed, messages::cannot_write(path.string(), ""));
  write(file);
  file.close();
  if (!file) throw CommandError(ExitCode::write_failed, messages::cannot_write(path.string(), ""));
}

// gnuplot reads a binary array with its first index (here time) fastest.
void write_levels(const fs::path& path, const recording::Spectrogram& picture) {
  write_data_file(path, std::ios::binary, [&](std::ofstream& file) {
    std::vector<float> row(picture.columns);
    for (std::size_t i = 0; i < picture.rows; ++i) {
      for (std::size_t j = 0; j < picture.columns; ++j) {
        // The levels are stored column by column but written row by row. With 3 columns and 2
        // rows, the first row takes elements 0, 2 and 4, and the second takes 1, 3 and 5.
        row[j] = picture.levels_db[j * picture.rows + i];
      }
      // The floats go out as raw bytes, matching the '%float' in `image`; the file is opened in
      // binary mode so that no byte is translated as a line end.
      file.write(reinterpret_cast<const char*>(row.data()),
                 static_cast<std::streamsize>(row.size() * sizeof(float)));
    }
  });
}

// A number gnuplot reads, NaN as its undefined value.
void put(std::ofstream& file, double value) {
  // Infinite values become NaN too. The leading space separates the value from the one before it
  // on the line.
  if (std::isfinite(value)) {
    file << ' ' << value;
  } else {
    file << " NaN";
  }
}

// Nine significant digits keep steps and ranges precise in the script, and 32 characters are
// enough for any double in this format.
std::string number(double value) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.9g", value);
  return text.data();
}

// The image of a spectrogram, as gnuplot's binary array.
std::string image(const fs::path& path, const recording::Spectrogram& picture) {
  // The array's dimensions must be those `write_levels` used, with time first. The origin lies
  // half a time step in because gnuplot centres each pixel on its coordinate: with a step of 0.01
  // s the first column is centred on 0.005 s and starts at 0.
  return gnuplot_string(path.string()) + " binary array=(" + std::to_string(picture.columns) + "," +
         std::to_string(picture.rows) + ") format='%float' dx=" + number(picture.time_step_s) +
         " dy=" + number(picture.frequency_step_hz) + " origin=(" +
         number(0.5 * picture.time_step_s) + ",0) with image notitle";
}

}  // namespace

// In the formant table column 1 is the time, the recording's formants start at column 2 and the
// copy's at column 6, so the recording must fill exactly four columns. The parameter table has the
// time and then the parameters from column 2.
void write_copy_plot_data(const recording::Spectrogram& recording,
                          const recording::Spectrogram& copy, const copy::CopyResult& result,
                          const CopyPlotData& data) {
  write_levels(data.recording, recording);
  write_levels(data.copy, copy);
  write_data_file(data.formants, std::ios::out, [&](std::ofstream& file) {
    file.precision(9);
    for (const copy::CopyFrame& frame : result.frames) {
      file << frame.time_s;
      // The formants of a noise wander; only the voiced frames' are drawn.
      const bool voiced = frame.label == recording::FrameLabel::voiced;
      for (const double formant : frame.recording_formants_hz) {
        // An unvoiced frame gets NaN instead of nothing, so that the copy's formants after it keep
        // their columns.
        put(file, voiced ? formant : std::nan(""));
      }
      for (const double formant : frame.copy_formants_hz) put(file, formant);
      file << '\n';
    }
  });
  write_data_file(data.parameters, std::ios::out, [&](std::ofstream& file) {
    file.precision(9);
    for (const copy::CopyFrame& frame : result.frames) {
      file << frame.time_s;
      for (const double parameter : frame.parameters) put(file, parameter);
      file << '\n';
    }
  });
}

// Only builds the text; it neither writes the data files nor runs gnuplot. Settings stay in force
// from one panel to the next, so each panel changes just what differs.
std::string copy_plot_script(const CopyPlotData& data, const recording::Spectrogram& recording,
                             const recording::Spectrogram& copy, double duration_s,
                             double highest_hz, const fs::path& output, PlotFormat format) {
  std::string script;
  if (format == PlotFormat::png) {
    // gnuplot makes this choice when it runs the script, as its build decides whether pngcairo is
    // there; the fallback does without the font setting.
    script +=
        "if (strstrt(GPVAL_TERMINALS, 'pngcairo') > 0) {\n"
        "  set terminal pngcairo size 1400,1100 font 'Sans,10'\n"
        "} else {\n"
        "  set terminal png size 1400,1100\n"
        "}\n";
  } else {
    script += "set terminal svg size 1400,1100 font 'Sans,10'\n";
  }
  script += "set output " + gnuplot_string(output.string()) + "\n";
  // Enhanced text is off so that an underscore or caret in a title prints as it is. The negative
  // gray palette makes loud parts dark, and the colour range of -50 to 0 dB takes the loudest
  // level as 0.
  script +=
      "set termoption noenhanced\n"
      "set multiplot layout 3,1\n"
      "set lmargin 10\nset rmargin 24\n"
      "set palette gray negative\n"
      "unset colorbox\n"
      "set cbrange [" +
      number(-shown_range_db) +
      ":0]\n"
      "set xrange [0:" +
      number(duration_s) +
      "]\n"
      "set yrange [0:" +
      number(highest_hz) +
      "]\n"
      "set xlabel 'time (s)'\nset ylabel 'frequency (Hz)'\n"
      "set key outside right top\n";
  const std::string formants = gnuplot_string(data.formants.string());
  script += "set title 'The recording, with the formants F1-F4 of its voiced frames'\n";
  script += "plot " + image(data.recording, recording);
  // Formant i is in column 2 + i, so F1 is read from column 2 and F4 from column 5. Only the first
  // plot has a title, which gives the whole group one entry in the key.
  for (int i = 0; i < recording::tracked_formant_count; ++i) {
    script += ", " + formants + " using 1:" + std::to_string(2 + i) +
              " with points pt 7 ps 0.35 lc rgb '#d62728' " +
              (i == 0 ? "title 'recording F1-F4'" : "notitle");
  }
  script += "\nset title \"The copy, with the formants of the fitted articulation\"\n";
  script += "plot " + image(data.copy, copy);
  // These columns follow the time and the recording's four formants, hence 6 + i: F1 of the copy
  // is in column 6 and F3 in column 8.
  for (int i = 0; i < inversion::fitted_formant_count; ++i) {
    script += ", " + formants + " using 1:" + std::to_string(6 + i) +
              " with points pt 7 ps 0.35 lc rgb '#1f77b4' " +
              (i == 0 ? "title 'copy F1-F3'" : "notitle");
  }
  // Replaces the frequency range and label of the panels above; the time range stays, so all three
  // panels line up.
  script +=
      "\nset title 'The articulatory parameters'\n"
      "set yrange [-3.5:3.5]\nset ylabel 'parameter (standard deviations)'\nset grid\n";
  const std::string parameters = gnuplot_string(data.parameters.string());
  script += "plot ";
  for (std::size_t j = 0; j < analysis::parameter_names.size(); ++j) {
    // To gnuplot an empty file name means the file of the previous plot, so the path is written
    // once. Parameter j is in column 2 + j, after the time.
    script += (j == 0 ? "" : ", ") + (j == 0 ? parameters : std::string("''")) +
              " using 1:" + std::to_string(2 + j) + " with lines lw 2 title '" +
              std::string(analysis::parameter_names[j]) + "'";
  }
  // Ending the multiplot completes the page, and the empty `set output` then closes the picture
  // file.
  script += "\nunset multiplot\nset output\n";
  return script;
}

void plot_copy(std::span<const float> recording, int recording_rate_hz,
               std::span<const float> copy_sound, int copy_rate_hz, const copy::CopyResult& result,
               const fs::path& output) {
  // Neither sound has content above half its sample rate, so the lower half-rate limits both
  // pictures and they share one axis. With a ceiling of 5500 Hz and rates of 8000 and 44100 Hz,
  // the result is 4000 Hz.
  const double highest_hz =
      std::min({result.formant_ceiling_hz, 0.5 * recording_rate_hz, 0.5 * copy_rate_hz});
  const recording::Spectrogram recorded =
      recording::spectrogram(recording, recording_rate_hz, highest_hz);
  const recording::Spectrogram copied =
      recording::spectrogram(copy_sound, copy_rate_hz, highest_hz);
  // The callback picks these names by index to fill `CopyPlotData`, so their order must match the
  // order of its fields.
  constexpr std::array<std::string_view, 4> data_files{"recording.bin", "copy.bin", "formants.dat",
                                                       "parameters.dat"};
  draw_with_gnuplot(output, data_files,
                    [&](const fs::path& folder, const fs::path& picture, PlotFormat format) {
                      const CopyPlotData data{folder / data_files[0], folder / data_files[1],
                                              folder / data_files[2], folder / data_files[3]};
                      // The data files have to exist before the returned script is run, so they
                      // are written first; a failure here throws and no script is returned.
                      write_copy_plot_data(recorded, copied, result, data);
                      return copy_plot_script(data, recorded, copied, result.duration_s, highest_hz,
                                              picture, format);
                    });
}

}  // namespace tractus::cli
