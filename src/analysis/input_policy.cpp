/*
 * Turns unusable numbers and matrix shapes into messages that tell the user what to give instead.
 * The checkers only return text: nullopt means that no problem was found, and the composite checks
 * stop at the first problem, testing the count before anything is indexed and finiteness before
 * ranges. `refuse` is the step that makes an exception of such a text. `analyse_shape` works at
 * the other end: it runs the analysis first and then tests the area function that came out.
 */
#include "tractus/input_policy.hpp"

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <stdexcept>

#include "analysis_driver.hpp"

namespace tractus::analysis {

namespace {

// The shortest text that reads back as `value`, as users wrote it; "nan"
// for every NaN, whatever its sign bit.
std::string shown(double value) {
  // A NaN equals nothing, itself included, so the loop below would never accept it and the last
  // line could print its sign.
  if (std::isnan(value)) return "nan";
  // Raises the precision until the text reads back exactly: 12 becomes "1e+01" with one digit,
  // which is 10, and is returned as "12" with two. An infinity already passes with one digit.
  for (int digits = 1; digits < 17; ++digits) {
    std::string text = formatted("%.*g", digits, value);
    if (std::strtod(text.c_str(), nullptr) == value) return text;
  }
  // 17 significant digits identify every finite double, so this last form needs no test.
  return formatted("%.17g", value);
}

// The comparison is exact: 0.9999 does not pass for 1, while -0.0 passes for 0.
bool is_one_of(double value, std::initializer_list<double> allowed) {
  for (const double a : allowed) {
    if (value == a) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> count_problem(std::string_view name, std::size_t count,
                                         std::size_t needed) {
  if (count == needed) return std::nullopt;
  return std::string(name) + " needs " + std::to_string(needed) + " values, it has " +
         std::to_string(count);
}

// Reports the first offending element only, counted from 0. An empty span has no problem.
std::optional<std::string> finite_problem(std::string_view name, std::span<const double> values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!std::isfinite(values[i])) {
      return std::string(name) + " must hold finite numbers; element " + std::to_string(i) +
             " is " + shown(values[i]);
    }
  }
  return std::nullopt;
}

std::optional<std::string> switches_problem(std::string_view name,
                                            std::span<const double> tractcfg) {
  // Once this has passed, the fixed indices 0 to 3 below exist.
  if (auto problem = count_problem(name, tractcfg.size(), 4)) return problem;
  if (auto problem = finite_problem(name, tractcfg)) return problem;
  if (!is_one_of(tractcfg[0], {0, 1, 2})) {
    return "radiation must be 0 (ideal open end), 1 (piston formula) or 2 (table), not " +
           shown(tractcfg[0]);
  }
  static constexpr std::array<const char*, 3> switch_texts{
      "walls must be 0 (rigid) or 1 (yielding)", "nasal must be 0 (no nasal branch) or 1",
      "the glottal boundary switch must be 0 or 1"};
  // Text `i - 1` belongs to switch `i`, because switch 0 has its own three-way test above. A 2 in
  // element 1 gives "walls must be 0 (rigid) or 1 (yielding), not 2".
  for (std::size_t i = 1; i < 4; ++i) {
    if (!is_one_of(tractcfg[i], {0, 1})) {
      return std::string(switch_texts[i - 1]) + ", not " + shown(tractcfg[i]);
    }
  }
  return std::nullopt;
}

std::optional<std::string> constants_problem(std::string_view name,
                                             std::span<const double> phycons) {
  if (auto problem = count_problem(name, phycons.size(), 5)) return problem;
  if (auto problem = finite_problem(name, phycons)) return problem;
  static constexpr std::array<const char*, 5> constant_texts{
      "the air density (g/cm^3)", "the sound velocity (cm/s)", "the wall resistance",
      "the wall mass", "the wall compliance"};
  for (std::size_t i = 0; i < 5; ++i) {
    // Only the wall resistance and the wall mass may be 0. A 0 at index 2 passes; at index 4 it
    // gives "the wall compliance must be above 0, not 0".
    const bool may_be_zero = i == 2 || i == 3;
    if (may_be_zero ? phycons[i] < 0.0 : !(phycons[i] > 0.0)) {
      return std::string(constant_texts[i]) +
             (may_be_zero ? " must be at least 0" : " must be above 0") + ", not " +
             shown(phycons[i]);
    }
  }
  return std::nullopt;
}

std::optional<std::string> parameters_problem(std::string_view name,
                                              std::span<const double> p3cfg) {
  if (p3cfg.size() != 7 && p3cfg.size() != 8) {
    return std::string(name) +
           " needs the 7 articulatory parameters (or 8 with the nasal coupling area), it has " +
           std::to_string(p3cfg.size());
  }
  if (auto problem = finite_problem(name, p3cfg)) return problem;
  // Element 7 is known to be finite by now, so only a negative area can still be refused here.
  if (p3cfg.size() == 8) return nasal_area_problem("the nasal coupling area", p3cfg[7]);
  return std::nullopt;
}

std::optional<std::string> nasal_area_problem(std::string_view name, double area) {
  // An infinite area would satisfy the comparison alone, hence the separate finiteness test.
  if (std::isfinite(area) && area >= 0.0) return std::nullopt;
  return std::string(name) + " must be a finite number of at least 0 cm^2, not " + shown(area);
}

std::optional<std::string> track_shape_problem(std::string_view name, std::size_t dimensions,
                                               std::size_t rows, std::size_t columns,
                                               std::string_view row_names) {
  const std::string wanted =
      "a 3 x N matrix, one column (" + std::string(row_names) + ") per breakpoint";
  // For a vector, `rows` is the number of values, and exactly three of them make one breakpoint.
  if (dimensions == 1) {
    if (rows == 3) return std::nullopt;
    return std::string(name) + " is a vector of " + std::to_string(rows) + " values; give " +
           wanted;
  }
  // The rows are tested before the columns, so a 3 x 3 matrix is taken as it stands. A 5 x 3
  // matrix goes on to the hint about the transpose.
  if (dimensions != 2 || rows == 3) return std::nullopt;
  if (columns == 3) {
    return std::string(name) + " is " + std::to_string(rows) +
           " x 3, one row per breakpoint; give " + wanted + " (its transpose)";
  }
  return std::string(name) + " is " + std::to_string(rows) + " x " + std::to_string(columns) +
         "; give " + wanted;
}

std::optional<std::string> area_matrix_shape_problem(std::size_t nss, std::size_t dimensions,
                                                     std::size_t rows, std::size_t columns) {
  // Returning here also keeps the remainder below from dividing by zero.
  if (nss == 0) return std::nullopt;  // nss itself is refused by the synthesis
  const std::string wanted =
      "nss x K, one column of " + std::to_string(nss) + " areas (glottis first) per area function";
  if (dimensions == 1) {
    // With `nss` 30, 60 values pass as two area functions and 45 are refused. An empty vector
    // leaves no remainder either, so it needs the second test.
    if (rows % nss == 0 && rows > 0) return std::nullopt;
    return "TAF2 holds " + std::to_string(rows) +
           " values, not a whole number of area functions of " + std::to_string(nss) +
           " areas; give " + wanted;
  }
  if (dimensions != 2 || rows == nss) return std::nullopt;
  if (columns == nss) {
    return "TAF2 is " + std::to_string(rows) + " x " + std::to_string(columns) +
           ", one row per area function; give " + wanted + " (its transpose)";
  }
  return "TAF2 is " + std::to_string(rows) + " x " + std::to_string(columns) + "; give " + wanted;
}

std::optional<std::string> tube_columns_problem(std::string_view name, std::size_t rows,
                                                std::size_t columns) {
  // Catches a whole table of sections, such as 40 x 2, passed where vectors are wanted. Matrices
  // of one or two rows are let through.
  if (columns != 2 || rows <= 2) return std::nullopt;
  return std::string(name) + " is " + std::to_string(rows) +
         " x 2, a matrix; give the areas and the lengths as two vectors, glottis first (a tube "
         "file's columns are length, area)";
}

std::optional<std::string> area_function_problem(std::span<const TubeSection> area_function) {
  // "nan" whatever the sign bit, as `shown` writes it.
  const auto value = [](float number) {
    return std::isnan(number) ? std::string("nan") : formatted("%g", number);
  };
  for (std::size_t i = 0; i < area_function.size(); ++i) {
    const TubeSection& section = area_function[i];
    // One bad value is enough to refuse the section, and the message then shows both the area and
    // the length. Sections are counted from 1 there.
    if (std::isfinite(section.area) && std::isfinite(section.length)) continue;
    return "the area function is not finite: section " + std::to_string(i + 1) +
           " from the glottis has the area " + value(section.area) + " cm^2 and the length " +
           value(section.length) +
           " cm; the articulatory parameters lie too far outside the model's range (about -3 to "
           "3 standard deviations)";
  }
  return std::nullopt;
}

AnalysisResult analyse_shape(Analysis& analysis, const AnalysisInput& input, TextSink& console,
                             TextSink& process_output) {
  AnalysisResult result = analysis.analyse(input, console, process_output);
  // This tests the result, so the analysis has already had both sinks to write to when the
  // exception leaves; the caller then gets no result.
  if (const auto problem = area_function_problem(result.area_function)) {
    throw AnalysisError(*problem);
  }
  return result;
}

void refuse(const std::optional<std::string>& problem) {
  if (problem) throw std::invalid_argument(*problem);
}

}  // namespace tractus::analysis
