/*
 * Turns read phrases into a flat list of timed phonemes, with words and phrases that refer to it
 * by index. For each phrase the accented words are chosen first, because the accent decides
 * whether a word's vowels are reduced. Each phoneme then gets its class duration times a factor
 * for stress, a floor, a stretch at the phrase's end and the tempo. A running clock gives the
 * start times, so phonemes must be added in spoken order.
 */
#include "prosody_timing.hpp"

#include <algorithm>
#include <cmath>

#include "prosody_messages.hpp"

namespace tractus::utterance {

namespace {

bool is_vocalic(PhonemeClass kind) {
  return kind == PhonemeClass::vowel || kind == PhonemeClass::diphthong;
}

bool has_primary_stress(const ReadWord& word) {
  return std::any_of(word.phones.begin(), word.phones.end(),
                     [](const LexicalPhone& phone) { return phone.stress == 1; });
}

// The words of a phrase that carry a pitch accent: those with a primary
// stress that are not unaccented words; of the words written as one (a
// number, an initialism), only the last. A phrase with none accents its
// last word that has a vowel, so that every phrase has a nucleus.
std::vector<bool> accented_words(const ReadPhrase& phrase, const ProsodyModel& model) {
  const std::vector<ReadWord>& words = phrase.words;
  std::vector<bool> accented(words.size(), false);
  for (std::size_t i = 0; i < words.size(); ++i) {
    accented[i] = has_primary_stress(words[i]) && !model.is_unaccented(words[i].spelling);
  }
  // Walking forward, a word loses its accent if a later word of the same span has one. Three words
  // of one span accented yes, yes, no become no, yes, no: the last accented word wins, not the
  // last word.
  for (std::size_t i = 0; i < words.size(); ++i) {
    for (std::size_t j = i + 1; j < words.size() && words[j].span == words[i].span; ++j) {
      if (accented[j]) accented[i] = false;
    }
  }
  if (std::none_of(accented.begin(), accented.end(), [](bool a) { return a; })) {
    // Counts down with an unsigned index, so the test comes before the decrement. A stress of 0 or
    // more marks a vowel; a phrase without one stays unaccented.
    for (std::size_t i = words.size(); i-- > 0;) {
      const auto vowel = std::find_if(words[i].phones.begin(), words[i].phones.end(),
                                      [](const LexicalPhone& phone) { return phone.stress >= 0; });
      if (vowel != words[i].phones.end()) {
        accented[i] = true;
        break;
      }
    }
  }
  return accented;
}

// Gathers one SpokenText and its clock over a single run(); the result is moved out at the end, so
// a Timer serves once. It holds the table and the model by reference, and both must outlive it.
class Timer {
 public:
  Timer(const PhonemeTable& table, const ProsodyModel& model, double tempo)
      : table_(table), durations_(model.durations()), model_(model), tempo_(tempo) {}

  SpokenText run(const std::vector<ReadPhrase>& phrases) {
    for (std::size_t p = 0; p < phrases.size(); ++p) {
      const ReadPhrase& phrase = phrases[p];
      // Entered before its words are added, so that the current word count is the index of its
      // first word.
      spoken_.phrases.push_back({phrase.boundary, spoken_.words.size(), phrase.words.size(), {}});
      const std::vector<bool> accented = accented_words(phrase, model_);
      for (std::size_t w = 0; w < phrase.words.size(); ++w) {
        add_word(phrase.words[w], p, accented[w], w + 1 == phrase.words.size());
      }
      // The tempo shortens pauses as well: 300 ms at tempo 1.5 is 200 ms. A pause below the
      // shortest phoneme is left out, where add_phoneme would have lengthened it to that limit.
      const double pause_ms = model_.tune(phrase.boundary).pause_ms / tempo_;
      if (p + 1 < phrases.size() && pause_ms >= shortest_phoneme_ms) {
        // Taken before the pause is added, so this is the pause's own index.
        spoken_.phrases.back().pause_phoneme = spoken_.phonemes.size();
        add_phoneme("_", -1, pause_ms);
      }
    }
    // One more start than there are phonemes: the last is the end of the text, so phoneme i always
    // ends at start i + 1.
    spoken_.starts_ms.push_back(time_ms_);
    return std::move(spoken_);
  }

 private:
  void add_word(const ReadWord& word, std::size_t phrase, bool accented, bool phrase_final) {
    spoken_.words.push_back({word.spelling, word.span, word.origin, phrase, spoken_.phonemes.size(),
                             word.phones.size(), accented});
    // An unaccented word is said with its vowels reduced.
    const bool reduced = !accented && model_.is_unaccented(word.spelling);
    // The word's length stands for no vowel. A first pass over all phones is needed because the
    // second must know the last vowel before it reaches it.
    std::size_t last_vowel = word.phones.size();
    std::vector<const PhonemeEntry*> entries;
    for (std::size_t k = 0; k < word.phones.size(); ++k) {
      const PhonemeEntry* entry = table_.find(word.phones[k].symbol);
      if (!entry) {
        throw SpeechError(prosody_messages::unknown_phone(word.phones[k].symbol, word.spelling));
      }
      entries.push_back(entry);
      if (is_vocalic(entry->kind)) last_vowel = k;
    }
    for (std::size_t k = 0; k < word.phones.size(); ++k) {
      const LexicalPhone& phone = word.phones[k];
      double factor = durations_.consonant;
      if (is_vocalic(entries[k]->kind)) {
        // Stress 0 and each vowel of a reduced word keep this factor.
        factor = durations_.unstressed_vowel;
        if (!reduced && phone.stress == 1) factor = durations_.primary_vowel;
        if (!reduced && phone.stress == 2) factor = durations_.secondary_vowel;
      }
      // The floor comes before the stretch and the tempo. With a class duration of 100, factor 0.5
      // and floor 60, the phone gets 60 ms; a final stretch of 1.4 makes it 84 and tempo 2 makes
      // it 42, below the floor.
      double ms =
          std::max(table_.class_duration_ms(entries[k]->kind) * factor, durations_.shortest_ms);
      // The rhyme of a phrase's last syllable is drawn out.
      if (phrase_final && last_vowel < word.phones.size() && k >= last_vowel) {
        ms *= durations_.phrase_final;
      }
      add_phoneme(phone.symbol, phone.stress, ms / tempo_);
    }
  }

  // Durations on a grid of 0.1 ms, so that they print as they are.
  void add_phoneme(const std::string& symbol, int stress, double ms) {
    ms = std::round(std::clamp(ms, shortest_phoneme_ms, longest_phoneme_ms) * 10.0) / 10.0;
    SpokenPhoneme phoneme;
    phoneme.symbol = symbol;
    phoneme.stress = stress;
    phoneme.duration_ms = ms;
    // Positions count from 1, unlike the indices kept in words and phrases.
    phoneme.position = spoken_.phonemes.size() + 1;
    spoken_.phonemes.push_back(std::move(phoneme));
    spoken_.starts_ms.push_back(time_ms_);
    // The clock advances by the rounded duration, so the start times agree with the durations as
    // printed.
    time_ms_ += ms;
  }

  const PhonemeTable& table_;
  const ProsodyDurations& durations_;
  const ProsodyModel& model_;
  double tempo_;
  SpokenText spoken_;
  double time_ms_ = 0.0;
};

}  // namespace

SpokenText time_phonemes(const std::vector<ReadPhrase>& phrases, const PhonemeTable& table,
                         const ProsodyModel& model, double tempo) {
  return Timer(table, model, tempo).run(phrases);
}

}  // namespace tractus::utterance
