// Drawing an analysis with gnuplot: the outline, the area function and the
// transfer function with its formants, side by side in one picture.
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "tractus/analysis.hpp"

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

/// The data files a plot script reads.
struct PlotData {
  std::filesystem::path outline;            ///< x, y of the inner, blank line, outer
  std::filesystem::path area_function;      ///< distance from the glottis (cm), area (cm^2)
  std::filesystem::path transfer_function;  ///< frequency (Hz), level (dB)
  std::filesystem::path formants;           ///< frequency (Hz), level (dB)
};

/// Writes the data files of `result` at the paths of `data`.
void write_plot_data(const analysis::AnalysisResult& result, const PlotData& data);

/// The gnuplot script that draws the data into `output`. It takes the cairo
/// terminal for PNG where gnuplot has one, else the plain PNG terminal.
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

/// Draws `result` into `output` (format from its extension): the data and
/// the picture go to a private temporary folder, removed afterwards (also
/// on SIGINT and SIGTERM), and gnuplot runs without a shell with the script
/// on its standard input. gnuplot never sees the name of `output`: the
/// finished picture is copied there as an OutputFile. Throws CommandError:
/// bad option for the path, write failed when gnuplot cannot be started,
/// fails or leaves the picture unfinished, or the copy fails.
void plot_analysis(const analysis::AnalysisResult& result, const std::filesystem::path& output);

}  // namespace tractus::cli
