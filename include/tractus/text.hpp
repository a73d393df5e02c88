// English text read for speech: UTF-8 text cut into words, numbers and
// punctuation; numbers, symbols and abbreviations written out as words;
// every word given ARPAbet phones with lexical stress, from the CMU
// pronouncing dictionary or, for a word it lacks, from letter-to-sound
// rules made from it; punctuation turned into phrase boundaries. The
// dictionary and the rules are read once into a TextReader, which a process
// keeps and reads any number of texts with, from any number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tractus::utterance {

/// Where the pronouncing dictionary and the letter-to-sound rules live
/// below a data folder.
inline constexpr std::string_view dictionary_file = "data/english/cmudict.txt";
inline constexpr std::string_view letter_to_sound_file = "data/english/letter_to_sound.txt";

/// The longest text read, in bytes of UTF-8: about 2700 words, some 20
/// minutes of speech at the prosody's rate.
inline constexpr std::size_t max_text_bytes = 16384;
/// The longest word read, in letters (the dictionary's longest has 28).
inline constexpr std::size_t max_word_letters = 50;
/// The most digits a number may have before its decimal point, and after
/// it (999 trillion ... and fifteen decimals).
inline constexpr std::size_t max_number_digits = 15;

/// Where something lies in the text: offsets and lengths from 0, in bytes
/// of the UTF-8 text and in characters (code points).
struct TextSpan {
  std::size_t byte_offset = 0;
  std::size_t byte_length = 0;
  std::size_t character_offset = 0;
  std::size_t character_length = 0;
  bool operator==(const TextSpan&) const = default;
};

/// Why a text is refused.
enum class TextProblem {
  empty,              ///< no word to say
  too_long,           ///< more than max_text_bytes
  invalid_utf8,       ///< a byte sequence that is no UTF-8 character
  control_character,  ///< NUL, other control characters but tab and line ends, format characters
  unknown_character,  ///< a character that is no letter, digit, space or punctuation read
  word_too_long,      ///< more than max_word_letters
  number_too_long,    ///< more than max_number_digits
};

/// The problem's name as every front end reports it: "empty", "too_long",
/// "invalid_utf8", "control_character", "unknown_character",
/// "word_too_long", "number_too_long".
[[nodiscard]] std::string_view text_problem_name(TextProblem problem);

/// A text is refused; the message names the problem and where it lies, the
/// first character being character 1.
class TextError : public std::invalid_argument {
 public:
  TextError(const std::string& message, TextProblem problem, const TextSpan& where)
      : std::invalid_argument(message), problem_(problem), where_(where) {}
  [[nodiscard]] TextProblem problem() const { return problem_; }
  /// The characters at fault (for an empty text, a span of nothing at 0).
  [[nodiscard]] const TextSpan& where() const { return where_; }

 private:
  TextProblem problem_;
  TextSpan where_;
};

// ---- Tokens -------------------------------------------------------------------

enum class TokenKind { word, number, punctuation };

/// One word, number or punctuation mark of a text.
struct TextToken {
  TokenKind kind = TokenKind::word;
  /// A word: its letters, accents dropped (é: e, ß: ss), case kept, an
  /// apostrophe between letters as '; a number: its digits; punctuation:
  /// the mark in ASCII where it has a form there (’ ': ', “ ”: ", – —: -,
  /// …: ...), else as written.
  std::string text;
  TextSpan span;
  bool space_before = false;      ///< white space (or the start of the text) before it
  bool paragraph_before = false;  ///< an empty line before it
};

/// The tokens of `text`. Words are runs of Latin letters (with an
/// apostrophe between letters), numbers runs of the digits 0-9; each
/// punctuation mark or symbol read (. , ? ! ; : ' " ( ) [ ] - – — … % $ £ €
/// & and the curly quotes) is a token of its own; spaces, tabs and line ends
/// part them. Throws TextError (too_long, invalid_utf8, control_character,
/// unknown_character, word_too_long, number_too_long) at the first fault.
[[nodiscard]] std::vector<TextToken> tokenize_text(std::string_view text);

// ---- Written words and phrases --------------------------------------------------

/// How a phrase ends, from the punctuation after it.
enum class PhraseBoundary {
  continuation,  ///< , ( ) [ ]: a short pause and a rise that says more follows
  clause,        ///< ; : - – — ...: a pause and a partial fall
  statement,     ///< . or the end of the text: a fall
  exclamation,   ///< !: a fall after stronger accents
  question,      ///< ?: a rise
};

/// Where a word's pronunciation comes from.
enum class WordOrigin {
  dictionary,       ///< the pronouncing dictionary
  letter_to_sound,  ///< the letter-to-sound rules: a word the dictionary lacks
  spelled,          ///< a letter name: initialisms (U.S., FBI), words without a vowel letter
};

/// A word as it will be said: a number written out ("1999": nineteen,
/// ninety, nine), an abbreviation expanded ("Dr.": doctor), a symbol named
/// ("%": percent).
struct WrittenWord {
  std::string spelling;   ///< lower case ASCII letters and apostrophes
  TextSpan span;          ///< of the text it says; the words of one number share its span
  bool spelled = false;   ///< said as a letter name
  bool capitals = false;  ///< written in capitals, two letters or more
};

struct WrittenPhrase {
  std::vector<WrittenWord> words;
  PhraseBoundary boundary = PhraseBoundary::statement;
};

/// The phrases of `text` with their words written out. Throws TextError as
/// tokenize_text does, and `empty` when the text holds no word.
[[nodiscard]] std::vector<WrittenPhrase> write_out_text(std::string_view text);

// ---- Pronunciation -------------------------------------------------------------

/// A phone of a pronunciation: an ARPAbet symbol without stress digit, and
/// the stress of a vowel (0 unstressed, 1 primary, 2 secondary; -1 for a
/// consonant).
struct LexicalPhone {
  std::string symbol;
  int stress = -1;
  bool operator==(const LexicalPhone&) const = default;
};

using Pronunciation = std::vector<LexicalPhone>;

/// The dictionary or the rules file is missing, unreadable or malformed;
/// the message names the file and the line.
class EnglishDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Whether `symbol` is one of the 39 ARPAbet phones of American English,
/// and whether it is a vowel (which carries a stress digit).
[[nodiscard]] bool is_arpabet_phone(std::string_view symbol);
[[nodiscard]] bool is_arpabet_vowel(std::string_view symbol);

/// The pronouncing dictionary: lines of `word PHONES` in byte order of the
/// words, lower case letters and apostrophes, every vowel with its stress
/// digit, `#` lines before the first entry. Held as the file's text and an
/// index of its lines, so that it loads in one pass and looks up by binary
/// search.
class PronouncingDictionary {
 public:
  /// Throws EnglishDataError naming the line at fault.
  static PronouncingDictionary parse(std::string text);
  /// Reads data/english/cmudict.txt of the first of `data_folders` that has
  /// it; throws EnglishDataError when none has, or naming the path.
  static PronouncingDictionary load(const std::vector<std::filesystem::path>& data_folders);

  /// The pronunciation of a lower-case word; empty when the dictionary
  /// lacks it.
  [[nodiscard]] Pronunciation find(std::string_view word) const;
  [[nodiscard]] bool contains(std::string_view word) const;
  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  /// The word of entry `i`, in byte order.
  [[nodiscard]] std::string_view word(std::size_t i) const;
  /// The pronunciation of entry `i`.
  [[nodiscard]] Pronunciation pronunciation(std::size_t i) const;

 private:
  // The entry of `word`, or size() when there is none.
  [[nodiscard]] std::size_t index_of(std::string_view word) const;

  struct Entry {
    std::uint32_t offset;  // of the word in text_
    std::uint16_t word_length;
    std::uint16_t phones_length;  // the phones after the space
  };
  std::string text_;
  std::vector<Entry> entries_;
};

/// Letter-to-sound rules: one decision tree per letter, which gives the
/// letter nothing, one phone or two from the letters around it and what
/// the letter before was given. The words of the dictionary with
/// `is_held_out_word` were not used to make them.
class LetterToSound {
 public:
  /// Throws EnglishDataError naming the line at fault.
  static LetterToSound parse(std::string_view text);
  /// Reads data/english/letter_to_sound.txt of the first of `data_folders`
  /// that has it; throws EnglishDataError when none has, or naming the path.
  static LetterToSound load(const std::vector<std::filesystem::path>& data_folders);

  /// The phones of a word of lower-case letters a-z (other characters are
  /// passed over), with one primary stress when it has a vowel: the first
  /// vowel the rules stress 1, or else its first vowel; any other 1 becomes
  /// 2.
  [[nodiscard]] Pronunciation pronounce(std::string_view letters) const;

 private:
  struct Node {
    std::int16_t question = -1;  // -1: a leaf
    std::uint16_t output = 0;
    std::uint32_t first_branch = 0;
    std::uint16_t branch_count = 0;
  };
  struct Branch {
    std::uint16_t value;
    std::uint32_t node;
  };
  int context_ = 0;
  std::vector<Pronunciation> outputs_;
  std::vector<Node> nodes_;
  std::vector<Branch> branches_;
  std::vector<std::uint32_t> roots_;  // per letter a-z; nodes_.size() when there is none
};

/// Whether the rules were made without `word`: the words whose 32-bit
/// FNV-1a hash is 0 modulo 10.
[[nodiscard]] bool is_held_out_word(std::string_view word);

/// The name of a letter a-z as said in spelling (b: B IY1).
[[nodiscard]] Pronunciation letter_name(char letter);

// ---- The text read --------------------------------------------------------------

struct ReadWord {
  std::string spelling;
  TextSpan span;
  WordOrigin origin = WordOrigin::dictionary;
  Pronunciation phones;
};

struct ReadPhrase {
  std::vector<ReadWord> words;
  PhraseBoundary boundary = PhraseBoundary::statement;
};

/// The dictionary and the rules, loaded once; reading a text changes
/// nothing in them.
class TextReader {
 public:
  /// Throws EnglishDataError.
  explicit TextReader(const std::vector<std::filesystem::path>& data_folders);
  TextReader(PronouncingDictionary dictionary, LetterToSound rules);

  /// The phrases of `text`, every word with its phones. Throws TextError.
  [[nodiscard]] std::vector<ReadPhrase> read(std::string_view text) const;
  /// The phones of one written word: the dictionary's; for a possessive or
  /// `'s` the dictionary's word with S, Z or IH0 Z after it; letter names
  /// for a spelled word, a word without a vowel letter, or one in capitals
  /// of up to five letters; else the rules'.
  [[nodiscard]] ReadWord pronounce(const WrittenWord& word) const;

  [[nodiscard]] const PronouncingDictionary& dictionary() const { return dictionary_; }
  [[nodiscard]] const LetterToSound& rules() const { return rules_; }

 private:
  PronouncingDictionary dictionary_;
  LetterToSound rules_;
};

/// The phones of `phrases` as a phoneme string that `read_phonemes` takes:
/// "HH AH0 L OW1 _ W ER1 L D", a pause `_` between phrases.
[[nodiscard]] std::string phoneme_string(const std::vector<ReadPhrase>& phrases);

}  // namespace tractus::utterance
