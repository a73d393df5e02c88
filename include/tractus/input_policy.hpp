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

namespace tractus::analysis {

/// What the seven articulatory parameters move, in the order of `p3cfg`.
inline constexpr std::array<std::string_view, 7> parameter_names{
    "jaw",        "tongue body",    "tongue shape", "tongue tip",
    "lip height", "lip protrusion", "larynx height"};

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

/// Throws std::invalid_argument with the reason, when there is one.
void refuse(const std::optional<std::string>& problem);

}  // namespace tractus::analysis
