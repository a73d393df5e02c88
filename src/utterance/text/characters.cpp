/*
 * Turns the bytes of a text into code points and sorts each into a kind, with the spelling it is
 * read as. decode takes one character off the front and reports its length, so a caller can step
 * through a text; classify then works on the code point alone. Neither keeps state, and the
 * spellings are views of constants, so they stay valid after the call.
 */
#include "characters.hpp"

#include <array>

namespace tractus::utterance::text_characters {

namespace {

constexpr std::string_view ascii_letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Gives a one-letter view into ascii_letters: 'c' in lower case is index 2 + 26 = 28. `lower` must
// be a-z, whichever case is wanted.
constexpr std::string_view letter(char lower, bool upper) {
  const auto index = static_cast<std::size_t>(lower - 'a') + (upper ? 0 : 26);
  return ascii_letters.substr(index, 1);
}

// The letters U+00C0..U+00FF are read as, '.' for the two signs among them
// (the multiplication and division signs).
constexpr std::array<std::string_view, 64> latin1_letters = {
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I",  "I",
    "D", "N", "O", "O", "O", "O", "O",  ".", "O", "U", "U", "U", "U", "Y", "TH", "ss",
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",
    "d", "n", "o", "o", "o", "o", "o",  ".", "o", "u", "u", "u", "u", "y", "th", "y"};

// The base letters of U+0100..U+017F, from U+0100, U+0106, U+010E, U+0112,
// U+011C, U+0124, U+0128, U+0132, U+0134, U+0136, U+0139, U+0143, U+014C,
// U+0152, U+0154, U+015A, U+0162, U+0168, U+0174, U+0176, U+0179 and U+017F
// on; '1' stands for IJ and '2' for OE.
constexpr std::string_view latin_extended_a =
    "aaaaaa"
    "cccccccc"
    "dddd"
    "eeeeeeeeee"
    "gggggggg"
    "hhhh"
    "iiiiiiiiii"
    "11"
    "jj"
    "kkk"
    "llllllllll"
    "nnnnnnnnn"
    "oooooo"
    "22"
    "rrrrrr"
    "ssssssss"
    "tttttt"
    "uuuuuuuuuuuu"
    "ww"
    "yyy"
    "zzzzzz"
    "s";
// extended_a indexes the string by c - 0x0100, so a letter missing from one run would shift all
// later ones; the size check catches a changed total, not a swap.
static_assert(latin_extended_a.size() == 128);

// Capitals of U+0100..U+017F: in pairs, the capital first, with the few
// letters that have no pair between.
bool extended_a_upper(char32_t c) {
  // The pairs change parity where a letter without a partner stands between them: U+0138 and
  // U+0149 match no range and count as small, as does U+017F.
  if (c <= 0x0137) return c % 2 == 0;
  if (c >= 0x0139 && c <= 0x0148) return c % 2 == 1;
  if (c >= 0x014A && c <= 0x0177) return c % 2 == 0;
  if (c == 0x0178) return true;
  if (c >= 0x0179 && c <= 0x017E) return c % 2 == 1;
  return false;
}

// Takes only U+0100..U+017F. U+0141 has index 65, base 'l', and is odd within U+0139..U+0148, so
// it is read as "L".
Character extended_a(char32_t c) {
  const char base = latin_extended_a[c - 0x0100];
  const bool upper = extended_a_upper(c);
  if (base == '1') return {Kind::letter, upper ? "IJ" : "ij"};
  if (base == '2') return {Kind::letter, upper ? "OE" : "oe"};
  return {Kind::letter, letter(base, upper)};
}

// Tab, line feed and carriage return fall in the first range too, so classify must test spaces and
// line ends before this.
bool is_control(char32_t c) {
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x00AD ||
         (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB);
}

bool is_wide_space(char32_t c) {
  return c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Curly quotes and guillemets fold to the straight marks, and both dashes to "--", so that later
// steps meet one form of each. The pound and euro signs keep their UTF-8 bytes.
std::optional<std::string_view> punctuation(char32_t c) {
  switch (c) {
    case '.':
      return ".";
    case ',':
      return ",";
    case '?':
      return "?";
    case '!':
      return "!";
    case ';':
      return ";";
    case ':':
      return ":";
    case '\'':
    case 0x2018:
    case 0x2019:
      return "'";
    case '"':
    case 0x201C:
    case 0x201D:
    case 0x00AB:
    case 0x00BB:
      return "\"";
    case '(':
      return "(";
    case ')':
      return ")";
    case '[':
      return "[";
    case ']':
      return "]";
    case '-':
      return "-";
    case 0x2013:
    case 0x2014:
      return "--";
    case 0x2026:
      return "...";
    case '%':
      return "%";
    case '$':
      return "$";
    case 0x00A3:
      return "\u00a3";
    case 0x20AC:
      return "\u20ac";
    case '&':
      return "&";
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<Decoded> decode(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return Decoded{lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t least = 0;
  // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 only values beyond
  // U+10FFFF, so neither is accepted as a lead.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
    least = 0x10000;
  } else {
    return std::nullopt;
  }
  // Must come before the loop, which reads bytes[i] without a bounds check.
  if (bytes.size() < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) return std::nullopt;
    // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
    value = (value << 6) | (byte(i) & 0x3Fu);
  }
  // Lead bytes alone don't rule these out: E0 80 80 decodes to 0, below the least value 0x800 for
  // three bytes, and ED A0 80 gives the surrogate U+D800.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  return Decoded{value, length};
}

Character classify(char32_t c) {
  if (c >= 'a' && c <= 'z') return {Kind::letter, letter(static_cast<char>(c), false)};
  if (c >= 'A' && c <= 'Z') return {Kind::letter, letter(static_cast<char>(c - 'A' + 'a'), true)};
  if (c >= '0' && c <= '9') return {Kind::digit, {}};
  // A carriage return counts as space, so "\r\n" gives one space and a single line end.
  if (c == ' ' || c == '\t' || c == '\r' || is_wide_space(c)) return {Kind::space, {}};
  if (c == '\n' || c == 0x2028) return {Kind::line_end, "\n"};
  if (c == 0x2029) return {Kind::line_end, "\n\n"};
  if (is_control(c)) return {Kind::control, {}};
  if (const auto mark = punctuation(c)) return {Kind::punctuation, *mark};
  // The '.' entries for U+00D7 and U+00F7 fail this test and drop through to unknown.
  if (c >= 0x00C0 && c <= 0x00FF && latin1_letters[c - 0x00C0] != ".") {
    return {Kind::letter, latin1_letters[c - 0x00C0]};
  }
  if (c >= 0x0100 && c <= 0x017F) return extended_a(c);
  return {Kind::unknown, {}};
}

}  // namespace tractus::utterance::text_characters
