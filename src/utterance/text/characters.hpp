// What each character of a text is to the reader: the UTF-8 decoding with
// its refusals, and the class of a code point (letter, digit, space,
// punctuation, control, or not read).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tractus::utterance::text_characters {

/// One decoded character: its code point and the bytes it took.
struct Decoded {
  char32_t code_point = 0;
  std::size_t bytes = 0;
};

/// The character at the start of `bytes` (not empty); nothing when it is no
/// well-formed UTF-8 (a stray continuation byte, a short or overlong
/// sequence, a surrogate, or beyond U+10FFFF).
[[nodiscard]] std::optional<Decoded> decode(std::string_view bytes);

enum class Kind {
  letter,       ///< a Latin letter
  digit,        ///< 0-9
  space,        ///< a space, tab or line end
  line_end,     ///< \n (and the line and paragraph separators)
  punctuation,  ///< a mark or symbol read
  control,      ///< other control and format characters, NUL included
  unknown,      ///< any other character
};

struct Character {
  Kind kind = Kind::unknown;
  /// A letter: the ASCII letters it is read as, case kept (é: e, Æ: AE,
  /// ß: ss); punctuation: its ASCII form where it has one (’: ', “: ",
  /// –: --, …: ...), else as written.
  std::string_view ascii;
};

[[nodiscard]] Character classify(char32_t code_point);

}  // namespace tractus::utterance::text_characters
