// Every text the prosody shows: the errors of the prosody file and the
// refusals of its settings.
#pragma once

#include <string>
#include <string_view>

namespace tractus::utterance::prosody_messages {

inline std::string not_found(std::string_view folders) {
  return "no data/prosody.json in " + std::string(folders);
}
inline std::string bad_key(std::string_view key, std::string_view expected) {
  return std::string(key) + ": expected " + std::string(expected);
}
inline std::string unknown_speaker(std::string_view name, std::string_view known) {
  return "no prosody for the speaker '" + std::string(name) + "'; data/prosody.json has " +
         std::string(known);
}
inline std::string unknown_phone(std::string_view symbol, std::string_view word) {
  return "the phone '" + std::string(symbol) + "' of the word '" + std::string(word) +
         "' is not in the phoneme table";
}

}  // namespace tractus::utterance::prosody_messages
