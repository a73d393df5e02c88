// Feeds arbitrary bytes to the readers of the pronouncing dictionary and
// the letter-to-sound rules: each refuses them with a reason, or gives an
// object whose every lookup and rule walk ends with ARPAbet phones.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tractus/text.hpp"

namespace utterance = tractus::utterance;

namespace {

void check_phones(const utterance::Pronunciation& phones) {
  for (const utterance::LexicalPhone& phone : phones) {
    if (!utterance::is_arpabet_phone(phone.symbol) ||
        (phone.stress >= 0) != utterance::is_arpabet_vowel(phone.symbol) || phone.stress > 2) {
      __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const utterance::PronouncingDictionary dictionary =
        utterance::PronouncingDictionary::parse(std::string(bytes));
    for (std::size_t i = 0; i < dictionary.size(); ++i) {
      const utterance::Pronunciation phones = dictionary.find(dictionary.word(i));
      if (phones.empty()) __builtin_trap();
      check_phones(phones);
    }
  } catch (const utterance::EnglishDataError& error) {
    if (std::string_view(error.what()).empty()) __builtin_trap();
  }
  try {
    const utterance::LetterToSound rules = utterance::LetterToSound::parse(bytes);
    for (const std::string_view word : {"a", "hello", "strengths", "zzyzx", "aeiouaeiou"}) {
      check_phones(rules.pronounce(word));
    }
  } catch (const utterance::EnglishDataError& error) {
    if (std::string_view(error.what()).empty()) __builtin_trap();
  }
  return 0;
}
