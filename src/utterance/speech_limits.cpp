/*
 * Checks one numeric setting at a time against its limits. Each function returns nullopt for a
 * value it accepts and otherwise a message; none throws, so the callers decide how to refuse, as
 * SpeechSession::check does with a SpeechError. The tests state what is accepted, so a NaN fails
 * them and is refused too.
 */
#include <algorithm>
#include <cmath>

#include "messages.hpp"
#include "tractus/speech.hpp"
#include "tractus/synthesis.hpp"

namespace tractus::utterance {

std::optional<std::string> tempo_problem(double tempo) {
  if (tempo >= slowest_tempo && tempo <= fastest_tempo) return std::nullopt;
  return messages::tempo_range(slowest_tempo, fastest_tempo);
}

std::optional<std::string> sections_problem(double sections) {
  // The count arrives as a double, so 2.5 is refused here, before labelled_score casts it to int.
  if (sections >= 1 && sections <= synthesis::max_sections && std::trunc(sections) == sections) {
    return std::nullopt;
  }
  return messages::sections_range(synthesis::max_sections);
}

std::optional<std::string> vowel_ms_problem(double vowel_ms) {
  if (vowel_ms >= shortest_vowel_ms && vowel_ms <= longest_vowel_ms) return std::nullopt;
  return messages::vowel_duration_range(shortest_vowel_ms, longest_vowel_ms);
}

std::optional<std::string> transition_ms_problem(double transition_ms, double vowel_ms) {
  // The upper limit moves with the vowel: at 200 ms a transition may last 100 ms at most.
  if (transition_ms >= shortest_transition_ms && transition_ms <= 0.5 * vowel_ms) {
    return std::nullopt;
  }
  return messages::transition_range(shortest_transition_ms);
}

std::optional<std::string> rate_problem(double rate_hz) {
  const auto& rates = synthesis::offered_rates_hz;
  if (std::find(rates.begin(), rates.end(), rate_hz) != rates.end()) return std::nullopt;
  // "10000, 16000, 22050, 44100 and 48000".
  std::string list;
  for (std::size_t i = 0; i < rates.size(); ++i) {
    if (i > 0) list += i + 1 == rates.size() ? " and " : ", ";
    list += std::to_string(rates[i]);
  }
  // 22050.5 is told it is not whole; a whole rate outside the list is told it is not offered.
  if (std::trunc(rate_hz) != rate_hz) return messages::rate_not_whole(rate_hz, list);
  return messages::rate_not_offered(rate_hz, list);
}

}  // namespace tractus::utterance
