// Scores in the host: the struct of a score file's fields, as tractus_say
// returns one and tractus_synthesise takes one, and the score file's JSON
// text of such a struct, which the core's score reader reads.
#pragma once

#include <string>

#include "mex.h"
#include "tractus/score.hpp"

namespace tractus::mex {

/// The score as a struct with the fields of a score file: description,
/// nss, dx, the tracks TAg0, TAgP, TF0 (N x 3, one row [time_ms, value,
/// kind] per breakpoint), velum when the port opens, turbulence (text) when
/// the noise sources are not those of tollvex, and area_functions, a
/// 1 x K struct array of time_ms, kind, noise_offset and areas (1 x nss).
[[nodiscard]] mxArray* score_struct(const utterance::Score& score);

/// The JSON text of a score given as a struct: structs become objects (a
/// struct array a list of them), cells lists, text strings, numbers
/// numbers; a matrix becomes a list of its rows, a vector a list, and the
/// tracks TAg0, TAgP, TF0 and velum always a list of rows. Throws
/// BadArgument for a value that none of these can hold (complex, sparse,
/// a function handle).
[[nodiscard]] std::string score_text(const mxArray* score);

}  // namespace tractus::mex
