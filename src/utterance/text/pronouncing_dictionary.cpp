// The pronouncing dictionary: the file's text kept whole, with an index of
// its entries in byte order.
#include <algorithm>
#include <limits>

#include "english_data.hpp"
#include "text_messages.hpp"
#include "tractus/text.hpp"

namespace tractus::utterance {

namespace {

// Larger than any dictionary of the language, small enough for 32-bit
// offsets.
constexpr std::size_t largest_dictionary_bytes = 64u << 20;

// ASCII only, and capitals are refused, so lookups must come in lower case too.
bool is_word_character(char c) { return (c >= 'a' && c <= 'z') || c == '\''; }

// Whether `phones` is ARPAbet phones apart by single spaces, each vowel
// with a stress digit and no consonant with one.
bool valid_phones(std::string_view phones) {
  if (phones.empty()) return false;
  std::size_t start = 0;
  // With <=, a space at the end gives an empty last phone and is refused.
  while (start <= phones.size()) {
    const std::size_t end = std::min(phones.find(' ', start), phones.size());
    std::string_view phone = phones.substr(start, end - start);
    if (phone.empty()) return false;
    const bool has_digit = phone.back() >= '0' && phone.back() <= '2';
    if (has_digit) phone.remove_suffix(1);
    if (!is_arpabet_phone(phone) || has_digit != is_arpabet_vowel(phone)) return false;
    start = end + 1;
  }
  return true;
}

// Expects text that valid_phones accepted: it checks nothing, and back() needs each phone to be
// non-empty. "K AE1 T" gives K with -1, AE with 1 and T with -1.
Pronunciation phones_of(std::string_view phones) {
  Pronunciation result;
  std::size_t start = 0;
  while (start < phones.size()) {
    const std::size_t end = std::min(phones.find(' ', start), phones.size());
    std::string_view phone = phones.substr(start, end - start);
    int stress = -1;
    if (phone.back() >= '0' && phone.back() <= '2') {
      stress = phone.back() - '0';
      phone.remove_suffix(1);
    }
    result.push_back({std::string(phone), stress});
    start = end + 1;
  }
  return result;
}

}  // namespace

// Checks each line once and indexes it by offset and lengths. Offsets, unlike views, still hold
// when the text moves along with the dictionary.
PronouncingDictionary PronouncingDictionary::parse(std::string text) {
  if (text.size() > largest_dictionary_bytes) {
    throw EnglishDataError(std::string(text_messages::dictionary_too_large));
  }
  PronouncingDictionary dictionary;
  dictionary.text_ = std::move(text);
  // Views the member and not the parameter, whose content has been moved away.
  const std::string_view all = dictionary.text_;
  std::string_view previous;
  std::size_t line_number = 0;
  for (std::size_t start = 0; start < all.size();) {
    ++line_number;
    const std::size_t end = std::min(all.find('\n', start), all.size());
    std::string_view line = all.substr(start, end - start);
    // Kept before start moves on to the next line, as the entry needs this line's beginning.
    const std::size_t offset = start;
    start = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t space = line.find(' ');
    const std::string_view word = line.substr(0, space);
    // A line without a space fails the first test, which stops the later ones from computing with
    // npos. A word needs a letter besides apostrophes, and both lengths must fit the 16-bit fields
    // they are cast to below.
    const bool word_ok = space != std::string_view::npos && !word.empty() &&
                         std::all_of(word.begin(), word.end(), is_word_character) &&
                         std::any_of(word.begin(), word.end(), [](char c) { return c != '\''; }) &&
                         word.size() <= std::numeric_limits<std::uint16_t>::max() &&
                         line.size() - space - 1 <= std::numeric_limits<std::uint16_t>::max();
    if (!word_ok || !valid_phones(line.substr(space + 1))) {
      throw EnglishDataError(text_messages::at_line(line_number, text_messages::dictionary_line));
    }
    // index_of searches by halves and relies on this order. The comparison is strict, so a
    // repeated word is refused as well. An apostrophe sorts before the letters: "can't" comes
    // before "cane".
    if (!previous.empty() && !(previous < word)) {
      throw EnglishDataError(text_messages::at_line(line_number, text_messages::dictionary_order));
    }
    previous = word;
    // For "cat K AE1 T" at offset 100 this stores 100, 3 and 7; the phones then start at 100 + 3 +
    // 1 = 104.
    dictionary.entries_.push_back({static_cast<std::uint32_t>(offset),
                                   static_cast<std::uint16_t>(word.size()),
                                   static_cast<std::uint16_t>(line.size() - space - 1)});
  }
  if (dictionary.entries_.empty()) {
    throw EnglishDataError(std::string(text_messages::dictionary_empty));
  }
  return dictionary;
}

PronouncingDictionary PronouncingDictionary::load(
    const std::vector<std::filesystem::path>& data_folders) {
  EnglishDataText file = read_english_data(data_folders, dictionary_file);
  try {
    // Only the text is moved out; file.path must stay whole for the message below.
    return parse(std::move(file.text));
  } catch (const EnglishDataError& error) {
    throw EnglishDataError(text_messages::in_file(file.path.string(), error.what()));
  }
}

// Takes an index below the number of entries, unchecked. The view points into text_, so it must
// not outlive the dictionary.
std::string_view PronouncingDictionary::word(std::size_t i) const {
  return std::string_view(text_).substr(entries_[i].offset, entries_[i].word_length);
}

Pronunciation PronouncingDictionary::pronunciation(std::size_t i) const {
  const Entry& entry = entries_[i];
  return phones_of(
      std::string_view(text_).substr(entry.offset + entry.word_length + 1, entry.phones_length));
}

// A binary search over the words in text_. A missing word gives entries_.size(), which contains
// and find test for.
std::size_t PronouncingDictionary::index_of(std::string_view word) const {
  const auto word_of = [&](const Entry& entry) {
    return std::string_view(text_).substr(entry.offset, entry.word_length);
  };
  const auto found =
      std::lower_bound(entries_.begin(), entries_.end(), word,
                       [&](const Entry& entry, std::string_view w) { return word_of(entry) < w; });
  // lower_bound gives the first word not before the one sought, so it may be a different word or
  // the end.
  if (found == entries_.end() || word_of(*found) != word) return entries_.size();
  return static_cast<std::size_t>(found - entries_.begin());
}

bool PronouncingDictionary::contains(std::string_view word) const {
  return index_of(word) < entries_.size();
}

// An empty result means the word is missing, since parse refuses an entry without phones.
Pronunciation PronouncingDictionary::find(std::string_view word) const {
  const std::size_t i = index_of(word);
  return i < entries_.size() ? pronunciation(i) : Pronunciation{};
}

}  // namespace tractus::utterance
