// The text a host passes in as an argument (a phoneme string, a name, a
// folder), taken whole or refused: the core holds text as C++ strings, but
// the host libraries and the operating system read them as C strings, which
// end at the first NUL and would drop the rest unseen.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tractus::files {

/// The refusal of a text argument that holds a NUL, in the words of every
/// front end: "<name> holds a NUL character at position <position>", the
/// position counted from 1 as the host counts the text's characters.
[[nodiscard]] std::string nul_character_refusal(std::string_view name, std::size_t position);

/// The refusal of the UTF-8 `text` given as `name` when it holds a NUL, at
/// the first one, counted in characters (code points) from 1; nothing when
/// it holds none.
[[nodiscard]] std::optional<std::string> nul_character_problem(std::string_view name,
                                                               std::string_view text);

}  // namespace tractus::files
