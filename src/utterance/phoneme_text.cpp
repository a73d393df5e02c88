// Reading what the user types: the phoneme string and the F0 breakpoints.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include "decimal_text.hpp"
#include "messages.hpp"
#include "tractus/speech.hpp"

namespace tractus::utterance {

namespace {

std::string upper(std::string_view word) {
  std::string result(word);
  // toupper is undefined for negative values other than EOF, hence the step through unsigned char
  // for bytes beyond ASCII.
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

// Works in two modes. With a space, commas count as blanks and runs of blanks collapse, so "AA, T"
// gives AA and T. With another separator, empty fields between separators are kept:
// "0:120,,500:90" gives three parts, and read_f0_contour refuses the empty one.
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> words;
  std::string all(text);
  if (separator == ' ') std::replace(all.begin(), all.end(), ',', ' ');
  std::istringstream stream(all);
  if (separator == ' ') {
    for (std::string word; stream >> word;) words.push_back(word);
  } else {
    for (std::string word; std::getline(stream, word, separator);) words.push_back(word);
  }
  return words;
}

std::optional<double> parse_number(std::string_view text) {
  double value = 0.0;
  const auto [end, error] = read_decimal(text.data(), text.data() + text.size(), value);
  // The whole text must be used up, so "80ms" is no number.
  if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::string joined(const std::vector<std::string>& words) {
  std::string list;
  for (const std::string& word : words) list += (list.empty() ? "" : " ") + word;
  return list;
}

bool is_vocalic(PhonemeClass kind) {
  return kind == PhonemeClass::vowel || kind == PhonemeClass::diphthong;
}

// The breakpoint `b`, the `position`th of its contour, after `previous`;
// `as_written` names it in a refusal.
void check_breakpoint(const F0Breakpoint& b, const F0Breakpoint* previous, std::size_t position,
                      const std::string& as_written) {
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(b.hz >= lowest_f0_hz && b.hz <= highest_f0_hz)) {
    throw SpeechError(messages::f0_out_of_range(as_written, position));
  }
  if (!(b.time_ms >= 0.0) || !std::isfinite(b.time_ms) ||
      (previous != nullptr && b.time_ms < previous->time_ms + shortest_f0_step_ms)) {
    throw SpeechError(messages::f0_times_not_increasing(as_written, position));
  }
  // Past the longest call, a time would reach the synthesis and be refused
  // there in its own terms.
  if (b.time_ms > longest_speech_ms) {
    throw SpeechError(messages::f0_time_too_late(as_written, position));
  }
}

}  // namespace

// Takes each word apart from its end: the duration after the colon, then the ~, then the stress
// digit. If the table has AH but no AH0, "ah0~:80" gives 80 ms, then AH0 nasalised, then AH with
// stress 0. The ~ has to follow the digit for this to work.
std::vector<SpokenPhoneme> read_phonemes(std::string_view text, const PhonemeTable& table,
                                         const std::vector<std::string>& preset_names) {
  const std::vector<std::string> words = split(text, ' ');
  if (words.empty()) throw SpeechError(std::string(messages::empty_text));
  std::vector<SpokenPhoneme> phonemes;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    SpokenPhoneme phoneme;
    phoneme.position = i + 1;
    std::string name = word;
    if (const std::size_t colon = word.find(':'); colon != std::string::npos) {
      const auto ms = parse_number(std::string_view(word).substr(colon + 1));
      // A second colon fails too, since "80:90" is left as the number; colon == 0 refuses a
      // duration without a name.
      if (!ms || *ms < shortest_phoneme_ms || *ms > longest_phoneme_ms || colon == 0) {
        throw SpeechError(messages::malformed_duration(word, phoneme.position));
      }
      phoneme.duration_ms = *ms;
      name = word.substr(0, colon);
    }
    std::string symbol = upper(name);
    if (symbol.size() > 1 && symbol.ends_with('~')) {
      phoneme.nasalised = true;
      symbol.pop_back();
    }
    const PhonemeEntry* entry = table.find(symbol);
    // The whole symbol was tried first, so an entry whose own name ends in a digit wins over a
    // stress reading. A digit on a consonant is not split off, and the word goes on to the
    // presets.
    if (!entry && symbol.size() > 1 && symbol.back() >= '0' && symbol.back() <= '2') {
      const PhonemeEntry* stressed = table.find(symbol.substr(0, symbol.size() - 1));
      if (stressed && is_vocalic(stressed->kind)) {
        phoneme.stress = symbol.back() - '0';
        symbol.pop_back();
        entry = stressed;
      }
    }
    if (entry) {
      if (phoneme.nasalised && !is_vocalic(entry->kind)) {
        throw SpeechError(messages::not_nasalisable(name, phoneme.position));
      }
      phoneme.symbol = symbol;
    } else {
      // Only a word that is no phoneme gets here, so a phoneme hides a preset of the same name.
      // The preset's own spelling is stored, whatever case was typed.
      const auto preset = std::find_if(preset_names.begin(), preset_names.end(),
                                       [&](const std::string& p) { return upper(p) == symbol; });
      if (preset == preset_names.end()) {
        throw SpeechError(
            messages::unknown_phoneme(name, phoneme.position, joined(table.symbols())));
      }
      phoneme.symbol = symbol;
      phoneme.preset = *preset;
    }
    phonemes.push_back(std::move(phoneme));
  }
  return phonemes;
}

std::vector<F0Breakpoint> read_f0_contour(std::string_view text) {
  const std::vector<std::string> parts = split(text, ',');
  if (parts.empty()) throw SpeechError(std::string(messages::empty_f0));
  std::vector<F0Breakpoint> contour;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    const std::size_t colon = part.find(':');
    const auto time = colon == std::string::npos
                          ? std::nullopt
                          : parse_number(std::string_view(part).substr(0, colon));
    // Without this test, npos + 1 would wrap to 0 and the whole part would be read as the
    // frequency.
    const auto hz = colon == std::string::npos
                        ? std::nullopt
                        : parse_number(std::string_view(part).substr(colon + 1));
    if (!time || !hz) throw SpeechError(messages::malformed_f0(part, i + 1));
    const F0Breakpoint breakpoint{*time, *hz};
    // The pointer to the last breakpoint serves only during this call; the push_back after it may
    // move the elements.
    check_breakpoint(breakpoint, contour.empty() ? nullptr : &contour.back(), i + 1, part);
    contour.push_back(breakpoint);
  }
  return contour;
}

// Holds a contour given as numbers to the same rules as a typed one, writing each point as time:hz
// so that a refusal can quote it.
void check_f0_contour(std::span<const F0Breakpoint> contour) {
  for (std::size_t i = 0; i < contour.size(); ++i) {
    const F0Breakpoint& b = contour[i];
    check_breakpoint(b, i == 0 ? nullptr : &contour[i - 1], i + 1,
                     write_decimal(b.time_ms) + ":" + write_decimal(b.hz));
  }
}

// Puts the digit before the ~, the order read_phonemes expects. A negative stress means none was
// given and writes no digit.
std::string phoneme_label(const SpokenPhoneme& phoneme) {
  if (!phoneme.preset.empty()) return phoneme.preset;
  std::string label = phoneme.symbol;
  if (phoneme.stress >= 0) label += static_cast<char>('0' + phoneme.stress);
  if (phoneme.nasalised) label += '~';
  return label;
}

// Gives every phoneme written an explicit duration, as in "AA1:120 T:80", so the text holds the
// timeline's result and not just what the user typed. Stops at the end of the shorter list.
std::string write_timed_phonemes(const std::vector<SpokenPhoneme>& phonemes,
                                 const std::vector<PhonemeTiming>& timings) {
  std::string text;
  for (std::size_t i = 0; i < phonemes.size() && i < timings.size(); ++i) {
    if (!text.empty()) text += ' ';
    text += phoneme_label(phonemes[i]) + ':' + write_decimal(timings[i].duration_ms);
  }
  return text;
}

std::string write_f0_contour(std::span<const F0Breakpoint> contour) {
  std::string text;
  for (const F0Breakpoint& point : contour) {
    if (!text.empty()) text += ',';
    text += write_decimal(point.time_ms) + ':' + write_decimal(point.hz);
  }
  return text;
}

}  // namespace tractus::utterance
