// Which input values the analysis front ends refuse, and with which words.
//
// The command line, the Python package and the C++ entries other than the
// two MEX contracts check their inputs here, so that the same bad value gets
// the same refusal everywhere. Each check returns the reason, or nothing
// when the values pass; `name` is the argument as the caller's front end
// calls it ("params", "--phycons"), and elements are counted from 0 as in
// the arrays that hold them.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tractus/analysis.hpp"
#include "tractus/tube_section.hpp"

namespace tractus::analysis {

/// What the seven articulatory parameters move, in the order of `p3cfg`:
/// the names every front end gives them (keys, struct fields, columns).
inline constexpr std::array<std::string_view, 7> parameter_names{
    "jaw",        "tongue_body",    "tongue_shape", "tongue_tip",
    "lip_height", "lip_protrusion", "larynx_height"};

/// "<name> needs <needed> values, it has <count>" when the counts differ.
[[nodiscard]] std::optional<std::string> count_problem(std::string_view name, std::size_t count,
                                                       std::size_t needed);

/// "<name> must hold finite numbers; element <i> is <value>" for the first
/// NaN or infinite element.
[[nodiscard]] std::optional<std::string> finite_problem(std::string_view name,
                                                        std::span<const double> values);

/// The four switches `tractcfg`: finite; radiation 0 (ideal open end), 1
/// (piston formula) or 2 (table); walls, nasal branch and glottal boundary
/// 0 or 1.
[[nodiscard]] std::optional<std::string> switches_problem(std::string_view name,
                                                          std::span<const double> tractcfg);

/// The five constants `phycons`: finite; air density, sound velocity and
/// wall compliance above 0 (each divides), wall resistance and mass at
/// least 0.
[[nodiscard]] std::optional<std::string> constants_problem(std::string_view name,
                                                           std::span<const double> phycons);

/// The seven parameters, and with an eighth value the nasal coupling area:
/// finite, the area at least 0 cm^2.
[[nodiscard]] std::optional<std::string> parameters_problem(std::string_view name,
                                                            std::span<const double> p3cfg);

/// A nasal coupling area: finite and at least 0 cm^2.
[[nodiscard]] std::optional<std::string> nasal_area_problem(std::string_view name, double area);

/// The shape of a breakpoint track (`TAg0`, `TAgP`, `TF0`, `TAF1`) as a
/// front end holds it: `dimensions` 1 (a vector of `rows` values) or 2
/// (`rows` x `columns`). A track is 3 x N, one column per breakpoint; a
/// vector of 3 values is one breakpoint. An N x 3 matrix (one row per
/// breakpoint) and any other vector are refused, so that no layout is
/// misread. `row_names` lists the three rows ("time ms, value, kind").
[[nodiscard]] std::optional<std::string> track_shape_problem(std::string_view name,
                                                             std::size_t dimensions,
                                                             std::size_t rows, std::size_t columns,
                                                             std::string_view row_names);

/// The shape of the area matrix `TAF2` for `nss` sections: nss x K, one
/// column of nss areas (glottis first) per area function. A K x nss matrix
/// (one row per area function) is refused with the hint to transpose it; a
/// vector is read as consecutive area functions and must hold a whole
/// number of them.
[[nodiscard]] std::optional<std::string> area_matrix_shape_problem(std::size_t nss,
                                                                   std::size_t dimensions,
                                                                   std::size_t rows,
                                                                   std::size_t columns);

/// The section values of a tube (`areas`, `lengths`) held as a `rows` x
/// `columns` matrix where a vector is wanted: more than two rows of two
/// columns are what a tube file holds (length, area), refused with the
/// hint to give the columns apart rather than read as one run of values.
/// Nothing for any other shape, which the front end reads (a vector either
/// way) or refuses in its own terms.
[[nodiscard]] std::optional<std::string> tube_columns_problem(std::string_view name,
                                                              std::size_t rows,
                                                              std::size_t columns);

/// The area function of an analysed shape, glottis first: "the area function
/// is not finite: section <k> from the glottis (counted from 1) has the
/// area <a> cm^2 and the length <l> cm; ..." for the first section whose
/// area or length is not finite, as parameters far outside the model's
/// range (such as 1e308) give. Such a shape has no formants, outline or
/// sound; every front end but the bare analysis call refuses it.
[[nodiscard]] std::optional<std::string> area_function_problem(
    std::span<const TubeSection> area_function);

/// Runs `analysis.analyse` as the front ends beside the bare analysis call
/// (Zandrel) run it: a shape whose area function is not finite is refused
/// with AnalysisError (the reason of `area_function_problem`) instead of
/// returning it with NaN areas, formants and levels.
AnalysisResult analyse_shape(Analysis& analysis, const AnalysisInput& input, TextSink& console,
                             TextSink& process_output);

/// Throws std::invalid_argument with the reason, when there is one.
void refuse(const std::optional<std::string>& problem);

}  // namespace tractus::analysis
