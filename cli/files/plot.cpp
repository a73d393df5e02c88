/*
 * Turns an analysis or a tube result into a PNG or SVG picture by running gnuplot as a child
 * process. A result is first reduced to a Drawing, then written as text columns into a private
 * temporary folder, and a generated script names those files. draw_with_gnuplot holds the order
 * together: it checks the output's name, opens the output and the folder, lets a callback write
 * the data and return the script, runs gnuplot, and checks the picture before putting it in place.
 * When a step throws, the destructors clear up.
 */
#include "plot.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>
#include <vector>

#include "command_error.hpp"
#include "messages.hpp"
#include "output_file.hpp"

namespace tractus::cli {

namespace fs = std::filesystem;

// The extension is compared in lower case, so "a.SVG" gives svg. A name without an extension,
// ".png" alone included, is refused like an unknown one.
PlotFormat plot_format_for(const fs::path& path) {
  std::string extension = path.extension().string();
  // std::tolower is undefined for negative values, which a plain char may hold for bytes above
  // 127, hence the unsigned char.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  PlotFormat format = PlotFormat::png;
  if (extension == ".svg") {
    format = PlotFormat::svg;
  } else if (extension != ".png") {
    throw CommandError(ExitCode::bad_option, messages::bad_plot_extension(path.string()));
  }
  const std::string name = path.string();
  // Such a name is a command to the shells and plotting tools that read it.
  if (name.starts_with("|"))
    throw CommandError(ExitCode::bad_option, messages::plot_path_pipe(name));
  // The length 3 keeps the NUL in the set; without it the view would end there and only line
  // breaks would be found.
  if (name.find_first_of(std::string_view("\n\r\0", 3)) != std::string::npos) {
    throw CommandError(ExitCode::bad_option, std::string(messages::plot_path_line_break));
  }
  return format;
}

// The name it's becomes 'it''s'. A line break or NUL has no escape inside single quotes and would
// cut the command short, so it throws.
std::string gnuplot_string(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\n' || c == '\r' || c == '\0') {
      throw CommandError(ExitCode::bad_option, std::string(messages::plot_path_line_break));
    }
    // Inside single quotes gnuplot takes every character as it is, except
    // the quote itself, which is written twice.
    if (c == '\'') quoted += '\'';
    quoted += c;
  }
  return quoted + "'";
}

namespace {

std::ofstream open_data_file(const fs::path& path) {
  std::ofstream file(path);
  if (!file) throw CommandError(ExitCode::write_failed, messages::cannot_write(path.string(), ""));
  // Nine significant digits are enough to tell any two single-precision values apart.
  file.precision(9);
  return file;
}

// Closing flushes the buffer, so a full disk may show only now. Left to the destructor, that
// failure would go unnoticed.
void close_data_file(std::ofstream& file, const fs::path& path) {
  file.close();
  if (!file) throw CommandError(ExitCode::write_failed, messages::cannot_write(path.string(), ""));
}

// A folder only this process can read, removed with everything in it, also
// when a signal ends the tool: it holds only the files named here and the
// picture.
class PrivateFolder {
 public:
  explicit PrivateFolder(std::span<const std::string_view> file_names) {
    std::error_code error;
    fs::path base = fs::temp_directory_path(error);
    if (error) base = "/tmp";
    // mkdtemp replaces the X's in this buffer, so after the call it holds the real folder name.
    // The path is absolute so that it does not depend on the working directory.
    std::string pattern = (fs::absolute(base, error) / "tractus-plot-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw CommandError(ExitCode::write_failed,
                         messages::cannot_write(pattern, std::strerror(errno)));
    }
    path_ = pattern;
    // The folder may be registered before its files, as the signal handler unlinks files in its
    // first round and removes folders in its second. A file left out of these registrations would
    // keep the folder from being empty, and so from being removed, on a signal. plot_drawing uses
    // 1 + 4 + 3 = 8 of the 32 slots here, and its output's temporary may take one more.
    cleanup_.emplace_back(std::make_unique<RemovedOnSignal>(path_));
    for (const std::string_view name : file_names) {
      cleanup_.emplace_back(std::make_unique<RemovedOnSignal>(path_ / name));
    }
    // The format is not known here, so both picture names are registered; removing one that was
    // never made simply fails.
    for (const std::string_view name : {"plot.gp", "picture.png", "picture.svg"}) {
      cleanup_.emplace_back(std::make_unique<RemovedOnSignal>(path_ / name));
    }
  }
  // The body runs before the members are destroyed, so the paths stay registered while the folder
  // is being removed and a signal in the middle still finds them.
  ~PrivateFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  [[nodiscard]] const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  // Held by pointer because a RemovedOnSignal can be neither copied nor moved, which a growing
  // vector would need.
  std::vector<std::unique_ptr<RemovedOnSignal>> cleanup_;
};

// Ties the release of the spawn actions to scope, so that the throws in run_gnuplot release them
// too.
struct SpawnActions {
  posix_spawn_file_actions_t actions{};
  SpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
};

// Runs gnuplot with `script` as its standard input; no shell is involved.
void run_gnuplot(const fs::path& script) {
  SpawnActions spawn;
  // Where its output cannot be opened gnuplot draws on its standard output
  // instead, which would land in ours; it goes nowhere.
  if (posix_spawn_file_actions_addopen(&spawn.actions, 0, script.c_str(), O_RDONLY, 0) != 0 ||
      posix_spawn_file_actions_addopen(&spawn.actions, 1, "/dev/null", O_WRONLY, 0) != 0) {
    throw CommandError(ExitCode::write_failed, std::string(messages::gnuplot_not_started));
  }
  std::string program = "gnuplot";
  // The argument list wants writable char pointers and a null at its end; `program` must outlive
  // the spawn.
  std::vector<char*> arguments{program.data(), nullptr};
  // Must live until the wait is over: while it does, a signal ends gnuplot before the files it
  // uses are removed.
  const EndedOnSignal gnuplot(program.c_str(), &spawn.actions, arguments.data());
  if (gnuplot.start_error() != 0) {
    throw CommandError(ExitCode::write_failed, std::string(messages::gnuplot_not_started) + ": " +
                                                   std::strerror(gnuplot.start_error()));
  }
  const pid_t child = gnuplot.pid();
  int status = 0;
  // A wait interrupted by a signal is taken up again; any other error ends the command.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      throw CommandError(ExitCode::write_failed, std::string(messages::gnuplot_not_started));
    }
  }
  // Only a normal exit with status 0 passes. A gnuplot ended by a signal has no exit status and is
  // reported as -1.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    // gnuplot cannot be found by the spawn on some systems; the child then
    // exits with 127.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    throw CommandError(ExitCode::write_failed, messages::gnuplot_failed(code));
  }
}

// A picture that is missing or cannot be opened comes back as an empty string, which
// picture_complete then rejects.
std::string read_picture(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

}  // namespace

// Looks only at the start and end of a PNG, or the closing tag of an SVG; it does not decode the
// picture.
bool picture_complete(std::string_view picture, PlotFormat format) {
  if (format == PlotFormat::png) {
    // Every PNG ends with an empty IEND chunk and its checksum.
    constexpr std::string_view end("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    // The tail is 4 + 4 + 4 = 12 bytes: length, type and checksum. It begins with NULs, so without
    // the explicit count it would be empty and match the end of any file.
    return picture.starts_with("\x89PNG") && picture.ends_with(end);
  }
  // The tag is 6 characters long, so the search starts right behind it; only white space may
  // follow the last one.
  const std::size_t closing = picture.rfind("</svg>");
  return closing != std::string_view::npos &&
         picture.find_first_not_of(" \t\r\n", closing + 6) == std::string_view::npos;
}

Drawing drawing_of(const analysis::AnalysisResult& result) {
  // The outlines are arrays of fixed capacity of which only the first points count. Clamping keeps
  // the copies below inside them, and a negative count gives empty outlines.
  const auto points = static_cast<std::ptrdiff_t>(
      std::clamp(result.outline_point_count, 0, analysis::outline_capacity));
  Drawing drawing;
  drawing.inner_outline.assign(result.inner_outline.begin(), result.inner_outline.begin() + points);
  drawing.outer_outline.assign(result.outer_outline.begin(), result.outer_outline.begin() + points);
  drawing.area_function.assign(result.area_function.begin(), result.area_function.end());
  drawing.frequencies_hz = result.scan_freqs;
  drawing.levels_db = result.levels;
  drawing.formants_hz = result.formant_freqs;
  drawing.formant_levels_db = result.amplitudes;
  return drawing;
}

// The outlines stay empty, which is how plot_drawing knows to leave out their panel. Areas and
// lengths are paired up to the shorter list.
Drawing drawing_of(const analysis::TubeInput& tube, const analysis::TubeResult& result) {
  Drawing drawing;
  // In single precision, as the analysis holds the sections.
  for (std::size_t k = 0; k < tube.areas.size() && k < tube.lengths.size(); ++k) {
    drawing.area_function.push_back(
        {static_cast<float>(tube.areas[k]), static_cast<float>(tube.lengths[k])});
  }
  drawing.frequencies_hz = result.scan_freqs;
  drawing.levels_db = result.levels;
  drawing.formants_hz = result.formant_freqs;
  drawing.formant_levels_db = result.amplitudes;
  return drawing;
}

void write_plot_data(const Drawing& drawing, const PlotData& data) {
  // An empty path means there is no outline to write; plot_script reads the same sign and draws
  // two panels instead of three.
  if (!data.outline.empty()) {
    std::ofstream outline = open_data_file(data.outline);
    for (const analysis::Point& point : drawing.inner_outline) {
      outline << point.x << ' ' << point.y << '\n';
    }
    // Two blank lines start a new data set in gnuplot; the script picks the curves with index 0
    // and index 1.
    outline << "\n\n";
    for (const analysis::Point& point : drawing.outer_outline) {
      outline << point.x << ' ' << point.y << '\n';
    }
    close_data_file(outline, data.outline);
  }

  // Each section from where it starts; a last point closes the last step.
  std::ofstream area = open_data_file(data.area_function);
  // Sections of area 2 and 3 with lengths 1 and 0.5 give the rows 0 2, 1 3 and 1.5 3. Drawn with
  // steps, each area holds until the next row, so without the last row the final section would
  // have no width.
  double distance = 0.0;
  for (const TubeSection& section : drawing.area_function) {
    area << distance << ' ' << section.area << '\n';
    distance += section.length;
  }
  if (!drawing.area_function.empty()) {
    area << distance << ' ' << drawing.area_function.back().area << '\n';
  }
  close_data_file(area, data.area_function);

  std::ofstream transfer = open_data_file(data.transfer_function);
  // Levels and frequencies are paired up to the shorter list; with none the file is still made,
  // empty.
  for (std::size_t i = 0; i < drawing.levels_db.size() && i < drawing.frequencies_hz.size(); ++i) {
    transfer << drawing.frequencies_hz[i] << ' ' << drawing.levels_db[i] << '\n';
  }
  close_data_file(transfer, data.transfer_function);

  std::ofstream formants = open_data_file(data.formants);
  for (std::size_t k = 0; k < drawing.formants_hz.size() && k < drawing.formant_levels_db.size();
       ++k) {
    formants << drawing.formants_hz[k] << ' ' << drawing.formant_levels_db[k] << '\n';
  }
  close_data_file(formants, data.formants);
}

// The terminal is set before the output, and settings carry over from panel to panel, so each
// panel must undo what the one before it changed.
std::string plot_script(const PlotData& data, const fs::path& output, PlotFormat format) {
  std::string script;
  // 500 px a panel; a tube has no outline.
  const bool outline = !data.outline.empty();
  const std::string size = outline ? "1500,500" : "1000,500";
  if (format == PlotFormat::png) {
    // Not every gnuplot is built with pngcairo, so the script asks at run time and falls back to
    // the plain png terminal.
    script += "if (strstrt(GPVAL_TERMINALS, 'pngcairo') > 0) {\n";
    script += "  set terminal pngcairo size " + size + " font 'Sans,10'\n";
    script += "} else {\n";
    script += "  set terminal png size " + size + "\n";
    script += "}\n";
  } else {
    script += "set terminal svg size " + size + " font 'Sans,10'\n";
  }
  script += "set output " + gnuplot_string(output.string()) + "\n";
  script += outline ? "set multiplot layout 1,3\n" : "set multiplot layout 1,2\n";
  script += "set grid\n";
  if (outline) {
    script +=
        "set title 'Mid-sagittal outline'\n"
        "set xlabel 'x (model units)'\n"
        "set ylabel 'y (model units)'\n"
        "set size ratio -1\n"
        "set key bottom left\n";
    // The empty file name '' repeats the file before it, here with the second data set.
    script += "plot " + gnuplot_string(data.outline.string()) +
              " index 0 with linespoints lw 2 pt 7 ps 0.4 title 'inner', '' index 1 with "
              "linespoints lw 2 pt 7 ps 0.4 title 'outer'\n";
  }
  script +=
      "set size noratio\n"
      "unset key\n"
      "set title 'Area function'\n"
      "set xlabel 'distance from the glottis (cm)'\n"
      "set ylabel 'area (cm^2)'\n"
      "set yrange [0:*]\n"
      "set offsets 0, 0, graph 0.05, 0\n";  // a uniform tube's line clear of the frame
  script += "plot " + gnuplot_string(data.area_function.string()) + " with steps lw 2\n";
  // The margin and the zero floor are meant for areas only; levels in dB can be negative, so the
  // range is freed again as well.
  script += "set offsets 0, 0, 0, 0\n";
  script +=
      "set yrange [*:*]\n"
      "set title 'Transfer function'\n"
      "set xlabel 'frequency (Hz)'\n"
      "set ylabel 'level (dB)'\n"
      "set xrange [0:5000]\n";
  // Column $0 is the row number counted from 0, so the first row of the formant file is labelled
  // F1 at its frequency and level.
  script += "plot " + gnuplot_string(data.transfer_function.string()) + " with lines lw 2, " +
            gnuplot_string(data.formants.string()) +
            " using 1:2:(sprintf('F%d', $0 + 1)) with labels point pt 7 offset 0,1\n";
  // Ending the multiplot completes the page, and an output without a name closes the picture file.
  script += "unset multiplot\nset output\n";
  return script;
}

void draw_with_gnuplot(const fs::path& output, std::span<const std::string_view> data_files,
                       const PlotPreparation& prepare) {
  // The name is checked, and the output opened, before any drawing, so that a bad extension or a
  // target that cannot be written fails early.
  const PlotFormat format = plot_format_for(output);
  // gnuplot draws into the private folder; the picture is copied to the
  // output, whose name gnuplot never sees.
  OutputFile picture_file(output);
  PrivateFolder folder(data_files);
  const fs::path picture =
      folder.path() / (format == PlotFormat::png ? "picture.png" : "picture.svg");
  const fs::path script = folder.path() / "plot.gp";
  // The callback must have written its data files when it returns, and only under the names in
  // `data_files`, since those are registered for removal on a signal.
  const std::string script_text = prepare(folder.path(), picture, format);
  {
    std::ofstream file(script);
    file << script_text;
    file.close();
    if (!file) {
      throw CommandError(ExitCode::write_failed, messages::cannot_write(script.string(), ""));
    }
  }
  // The script is closed by now, so gnuplot reads all of it from its standard input.
  run_gnuplot(script);
  // gnuplot says nothing when it cannot finish a picture (a full disk), so
  // the picture must show its own end.
  const std::string drawn = read_picture(picture);
  if (!picture_complete(drawn, format)) {
    throw CommandError(ExitCode::write_failed,
                       messages::cannot_write(output.string(), messages::picture_incomplete));
  }
  // Writes to the temporary beside the target, or straight to a target such as a device, for which
  // the commit does nothing.
  std::ofstream copy(picture_file.path(), std::ios::binary | std::ios::trunc);
  copy.write(drawn.data(), static_cast<std::streamsize>(drawn.size()));
  copy.close();
  if (!copy)
    throw CommandError(ExitCode::write_failed, messages::cannot_write(output.string(), ""));
  // Comes last, so that a throw above leaves a regular target as it was.
  picture_file.commit();
}

void plot_drawing(const Drawing& drawing, const fs::path& output) {
  // The order matters: the entries are matched by index to the fields of PlotData below. For a
  // tube the first name is registered but never written.
  constexpr std::array<std::string_view, 4> data_files{"outline.dat", "area_function.dat",
                                                       "transfer_function.dat", "formants.dat"};
  draw_with_gnuplot(
      output, data_files, [&](const fs::path& folder, const fs::path& picture, PlotFormat format) {
        // A tube has no outline to draw.
        const PlotData data{drawing.inner_outline.empty() ? fs::path() : folder / data_files[0],
                            folder / data_files[1], folder / data_files[2], folder / data_files[3]};
        write_plot_data(drawing, data);
        return plot_script(data, picture, format);
      });
}

void plot_analysis(const analysis::AnalysisResult& result, const fs::path& output) {
  plot_drawing(drawing_of(result), output);
}

}  // namespace tractus::cli
