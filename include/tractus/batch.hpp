// Many analyses or syntheses at once, spread over the cores: the analysis
// of N parameter vectors against data files read once per batch, and the
// synthesis of a list of calls, each as the first call of a fresh process.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

#include "tractus/analysis.hpp"
#include "tractus/synthesis.hpp"
#include "tractus/text_sink.hpp"
#include "tractus/thread_pool.hpp"
#include "tractus/tube_section.hpp"

namespace tractus::batch {

/// Values in one row of a batch: the seven articulatory parameters and the
/// nasal coupling area (cm^2), as in `p3cfg`.
inline constexpr std::size_t row_width = 8;

/// Called on the thread that waits for a batch, every `wait_poll_interval`
/// while the workers run: the place to notice that the caller wants to stop
/// (an interrupt, a flag of its own). It may throw: the workers then take no
/// further rows or inputs, the batch waits for the work under way to stop,
/// and the exception propagates with nothing returned.
using WaitCallback = std::function<void()>;

/// Time between two calls of a `WaitCallback`.
inline constexpr std::chrono::milliseconds wait_poll_interval{50};

/// The area (cm^2) at or below which a section of the area function counts
/// as closed: the floor that the area function gives a section whose walls
/// meet, and the area left where the nasal port took a whole section.
inline constexpr float closed_area = 0.0001f;

/// N analyses that share their switches, constants and data files.
struct AnalysisBatch {
  std::array<double, 4> tractcfg =
      analysis::default_tractcfg;  ///< Rad_boundary, wall, nasal_tract, glt_boundary
  /// air_density (g/cm^3), sound_velocity (cm/s), wall_resi, wall_mass, wall_comp
  std::array<double, 5> phycons = analysis::default_phycons;
  /// The N rows one after the other: row r is `rows[8r]` to `rows[8r + 7]`.
  std::span<const double> rows;
  /// Keep the area function of every row as well.
  bool keep_area_functions = false;
  /// Folders against which the data file paths are resolved, in order; an
  /// empty path is the current directory.
  std::vector<std::filesystem::path> data_folders{std::filesystem::path{}};
};

/// The outputs of a batch, row after row; every value is the float32 result
/// of the analysis widened to double.
struct AnalysisBatchResult {
  std::size_t row_count = 0;
  /// Columns of the formant arrays: the capacity of the formant outputs.
  std::size_t max_formants = 0;
  /// Row r, formant k at `r * max_formants + k`: Hz, Hz and dB. Past the
  /// row's formant count the entries are NaN. A bandwidth is the width
  /// between the -3 dB points on either side of the peak, each searched
  /// within the interval to the neighbouring formant (or to 0 Hz below F1,
  /// to 5000 Hz above the last). Where one side has no -3 dB point in its
  /// interval the bandwidth is twice the other side's half-width; where
  /// neither has, the bandwidth is 0: the peak is too flat to have one, and
  /// it should not be read as a sharp resonance.
  std::vector<double> formant_freqs;
  std::vector<double> bandwidths;
  std::vector<double> amplitudes;
  std::vector<int> formant_counts;
  /// Row r is 1 when some section of its area function is closed (area at
  /// most `closed_area`): the tract does not open from the glottis to the
  /// lips, and its peaks are not the formants of an open tract. 0 otherwise.
  std::vector<std::uint8_t> closed;
  /// Row r, section j (glottis first) at `r * area_function_size + j`, after
  /// the nasal coupling adjustment; empty unless `keep_area_functions`.
  std::vector<TubeSection> area_functions;
};

/// Analyses every row of `batch` on the workers of `pool`, reading the data
/// files once; each worker has its own working storage. Row r gives exactly
/// what `Analysis::analyse` gives for the inputs (`tractcfg`, `phycons`, row
/// r). The data-file readers' messages go to `process_output`. Throws
/// `std::invalid_argument` when the rows do not come in whole rows of 8
/// values, and `analysis::AnalysisError` when the data files refuse the
/// batch; nothing is computed then. `while_waiting`, when given, is called
/// as a `WaitCallback`.
[[nodiscard]] AnalysisBatchResult analyse_batch(const AnalysisBatch& batch,
                                                TextSink& process_output, ThreadPool& pool,
                                                const WaitCallback& while_waiting = {});

/// The same on a pool made for the call: `thread_count` workers (0: one per
/// core), no more than the batch can keep busy. Throws
/// `std::invalid_argument` when `thread_count` exceeds `max_thread_count`.
[[nodiscard]] AnalysisBatchResult analyse_batch(const AnalysisBatch& batch,
                                                TextSink& process_output,
                                                std::size_t thread_count = 0,
                                                const WaitCallback& while_waiting = {});

/// Synthesises every input on a fresh `Synthesiser`, so that each signal is
/// the one a fresh process gives for its first call, on the workers of
/// `pool`; the signals come back in the order of the inputs. Every input is
/// tested before any is synthesised: throws `std::invalid_argument` naming
/// the first refused input and the reason, with nothing synthesised.
/// `while_waiting`, when given, is called as a `WaitCallback`; a synthesis
/// under way when it throws stops within `synthesis::progress_interval`
/// samples.
[[nodiscard]] std::vector<std::vector<float>> synthesise_batch(
    std::span<const synthesis::SynthesisInput> inputs, ThreadPool& pool,
    const WaitCallback& while_waiting = {});

/// The same on a pool made for the call: `thread_count` workers (0: one per
/// core), no more than the inputs. Throws `std::invalid_argument` when
/// `thread_count` exceeds `max_thread_count`.
[[nodiscard]] std::vector<std::vector<float>> synthesise_batch(
    std::span<const synthesis::SynthesisInput> inputs, std::size_t thread_count = 0,
    const WaitCallback& while_waiting = {});

}  // namespace tractus::batch
