// Feeds arbitrary bytes to the text reader as a text to say: it either
// refuses them with a reason and a place inside the text, or reads words
// that all have phones, which prosody then times and intones on one clock.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "tractus/prosody.hpp"

namespace utterance = tractus::utterance;

namespace {

const std::vector<std::filesystem::path>& folders() {
  static const std::vector<std::filesystem::path> source = {
      std::filesystem::path(TRACTUS_SOURCE_DIR)};
  return source;
}

// Checks the clock shared by phonemes and pitch. `starts_ms` has one entry more than there are
// phonemes, the last being the end of the speech: two phonemes may have starts 0, 100 and 180, and
// the last F0 breakpoint must then lie at exactly 180.
void check_spoken(const utterance::SpokenText& spoken) {
  if (spoken.starts_ms.size() != spoken.phonemes.size() + 1) __builtin_trap();
  for (std::size_t i = 0; i < spoken.phonemes.size(); ++i) {
    const double ms = *spoken.phonemes[i].duration_ms;
    // Written as negated ranges so that a NaN, which fails every comparison, traps too.
    if (!(ms >= 10.0 && ms <= 10000.0) || !(spoken.starts_ms[i + 1] > spoken.starts_ms[i])) {
      __builtin_trap();
    }
  }
  const std::vector<utterance::F0Breakpoint>& f0 = spoken.f0;
  if (f0.empty() || f0.front().time_ms != 0.0 || f0.back().time_ms != spoken.starts_ms.back()) {
    __builtin_trap();
  }
  for (std::size_t i = 0; i < f0.size(); ++i) {
    if (!(f0[i].hz >= utterance::lowest_f0_hz && f0[i].hz <= utterance::highest_f0_hz)) {
      __builtin_trap();
    }
    // Breakpoints at 0, 1 and 1.5 ms trap at the third, only 0.5 ms after the second.
    if (i > 0 && !(f0[i].time_ms >= f0[i - 1].time_ms + 1.0)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Loaded on the first input and reused for all later ones. The loads stand outside the try
  // block, so a failure here is not taken for a refusal of the text.
  static const utterance::TextReader reader(folders());
  static const utterance::PhonemeTable table = utterance::PhonemeTable::load(folders());
  static const utterance::ProsodyModel model = utterance::ProsodyModel::load(folders());
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<utterance::ReadPhrase> phrases;
  try {
    phrases = reader.read(text);
  } catch (const utterance::TextError& error) {
    const utterance::TextSpan& where = error.where();
    // The offset is tested first, so the subtraction cannot wrap below zero. With 10 bytes, offset
    // 4 and length 7 trap (7 > 6), while offset 10 and length 0 pass as the end of the text.
    if (std::string_view(error.what()).empty() || where.byte_offset > size ||
        where.byte_length > size - where.byte_offset) {
      __builtin_trap();
    }
    return 0;
  }
  // A text without words, even an empty input, must therefore be refused above.
  if (phrases.empty()) __builtin_trap();
  for (const utterance::ReadPhrase& phrase : phrases) {
    if (phrase.words.empty()) __builtin_trap();
    for (const utterance::ReadWord& word : phrase.words) {
      if (word.phones.empty() || word.span.byte_offset + word.span.byte_length > size) {
        __builtin_trap();
      }
      for (const utterance::LexicalPhone& phone : word.phones) {
        if (!utterance::is_arpabet_phone(phone.symbol)) __builtin_trap();
      }
    }
  }
  // Outside the try block: a text the reader accepts must also get its prosody without an
  // exception.
  check_spoken(utterance::apply_prosody(phrases, table, model));
  return 0;
}
