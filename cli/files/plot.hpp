// Drawing an analysis with gnuplot: the outline, the area function and the
// transfer function with its formants, side by side in one picture; a tube
// given by its sections has no outline to draw.
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tractus/analysis.hpp"
#include "tractus/tube_analysis.hpp"
#include "tractus/tube_section.hpp"

namespace tractus::cli {

enum class PlotFormat { png, svg };

/// The picture format named by the extension of `path` (.png or .svg, in
/// any letter case). Throws CommandError (bad option) for any other, and
/// for a path that `gnuplot_string` cannot quote.
PlotFormat plot_format_for(const std::filesystem::path& path);

/// `text` as a single-quoted gnuplot string (a quote doubled). Throws
/// CommandError (bad option) when `text` holds a line break or a NUL,
/// which a gnuplot string cannot carry.
std::string gnuplot_string(std::string_view text);

/// What a picture shows: the mid-sagittal outline of an articulatory shape
/// (none for a tube given by its sections), the area function, and the
/// transfer function with its formants.
struct Drawing {
  std::vector<analysis::Point> inner_outline;  ///< model units; empty for a tube
  std::vector<analysis::Point> outer_outline;
  std::vector<TubeSection> area_function;  ///< glottis first
  std::vector<float> frequencies_hz;       ///< the transfer function's scan
  std::vector<float> levels_db;
  std::vector<float> formants_hz;
  std::vector<float> formant_levels_db;
};

/// The drawing of an articulatory shape's analysis.
[[nodiscard]] Drawing drawing_of(const analysis::AnalysisResult& result);
/// The drawing of a tube's analysis: its sections and transfer function.
[[nodiscard]] Drawing drawing_of(const analysis::TubeInput& tube,
                                 const analysis::TubeResult& result);

/// The data files a plot script reads.
struct PlotData {
  std::filesystem::path outline;        ///< x, y of the inner, blank line, outer; empty: no outline
  std::filesystem::path area_function;  ///< distance from the glottis (cm), area (cm^2)
  std::filesystem::path transfer_function;  ///< frequency (Hz), level (dB)
  std::filesystem::path formants;           ///< frequency (Hz), level (dB)
};

/// Writes the data files of `drawing` at the paths of `data` (the outline
/// only where both have one).
void write_plot_data(const Drawing& drawing, const PlotData& data);

/// The gnuplot script that draws the data into `output`: three panels side
/// by side, or two without an outline. It takes the cairo terminal for PNG
/// where gnuplot has one, else the plain PNG terminal.
[[nodiscard]] std::string plot_script(const PlotData& data, const std::filesystem::path& output,
                                      PlotFormat format);

/// Whether `picture` runs to the end its format requires (the IEND chunk of
/// a PNG, the closing tag of an SVG).
[[nodiscard]] bool picture_complete(std::string_view picture, PlotFormat format);

/// Writes a picture's data files into the private folder given and returns
/// the gnuplot script that draws them into the picture path given.
using PlotPreparation = std::function<std::string(
    const std::filesystem::path& folder, const std::filesystem::path& picture, PlotFormat format)>;

/// Draws a picture into `output` (format from its extension) as
/// plot_analysis does: `prepare` writes the files named in `data_files`
/// into a private temporary folder, removed afterwards (also on SIGINT and
/// SIGTERM), and gives the script; gnuplot runs it without a shell, and
/// the finished picture is copied to `output` as an OutputFile. Throws
/// CommandError as plot_analysis does.
void draw_with_gnuplot(const std::filesystem::path& output,
                       std::span<const std::string_view> data_files,
                       const PlotPreparation& prepare);

/// Draws `drawing` into `output` (format from its extension): the data and
/// the picture go to a private temporary folder, removed afterwards (also
/// on SIGINT and SIGTERM), and gnuplot runs without a shell with the script
/// on its standard input. gnuplot never sees the name of `output`: the
/// finished picture is copied there as an OutputFile. Throws CommandError:
/// bad option for the path, write failed when gnuplot cannot be started,
/// fails or leaves the picture unfinished, or the copy fails.
void plot_drawing(const Drawing& drawing, const std::filesystem::path& output);

/// plot_drawing of an articulatory shape's analysis.
void plot_analysis(const analysis::AnalysisResult& result, const std::filesystem::path& output);

}  // namespace tractus::cli
