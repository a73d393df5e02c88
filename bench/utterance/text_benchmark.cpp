// Speed of reading English text: the dictionary and the rules loaded, a
// text of 1000 words read into phonemes, timed with prosody, and built into
// a score, alone and through the speech session as every front end speaks;
// and the letter-to-sound rules' accuracy on the words they were not made
// from.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "tractus/analysis.hpp"
#include "tractus/presets.hpp"
#include "tractus/prosody.hpp"
#include "tractus/speech_session.hpp"
#include "tractus/text.hpp"

namespace tractus::utterance {
namespace {

namespace fs = std::filesystem;

const std::vector<fs::path>& folders() {
  static const std::vector<fs::path> source = {fs::path(TRACTUS_SOURCE_DIR)};
  return source;
}

// Words of every kind: dictionary words, numbers, abbreviations, words the
// dictionary lacks, and every boundary.
std::string text_of_words(std::size_t words) {
  const std::string passage =
      "On the 3rd of May 1999, Dr. Smith walked down Elm St. with 12 friends. Was it 3.5 miles, "
      "or was it more? Nobody knew; the blorftish quaxxor said nothing at all! They paid $4.50 "
      "for tea (50% off) and talked about the weather, the fields and the river until night "
      "fell over the quiet little town. ";
  const TextReader reader(folders());
  std::string text;
  std::size_t count = 0;
  while (count < words) {
    const std::size_t words_of_passage = [&] {
      std::size_t n = 0;
      for (const ReadPhrase& phrase : reader.read(passage)) n += phrase.words.size();
      return n;
    }();
    text += passage;
    count += words_of_passage;
  }
  return text;
}

std::size_t word_count(const std::vector<ReadPhrase>& phrases) {
  std::size_t n = 0;
  for (const ReadPhrase& phrase : phrases) n += phrase.words.size();
  return n;
}

void BM_load_dictionary(benchmark::State& state) {
  std::size_t entries = 0;
  for (auto _ : state) entries = PronouncingDictionary::load(folders()).size();
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_load_dictionary)->Unit(benchmark::kMillisecond);

void BM_load_letter_to_sound(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(LetterToSound::load(folders()));
}
BENCHMARK(BM_load_letter_to_sound)->Unit(benchmark::kMillisecond);

void BM_load_prosody(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ProsodyModel::load(folders()));
}
BENCHMARK(BM_load_prosody)->Unit(benchmark::kMillisecond);

void BM_text_to_phonemes(benchmark::State& state) {
  const std::string text = text_of_words(1000);
  const TextReader reader(folders());
  std::size_t words = 0;
  for (auto _ : state) {
    const std::vector<ReadPhrase> phrases = reader.read(text);
    words = word_count(phrases);
    benchmark::DoNotOptimize(phrases);
  }
  state.counters["words"] = static_cast<double>(words);
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_text_to_phonemes)->Unit(benchmark::kMillisecond);

void BM_text_to_prosody(benchmark::State& state) {
  const std::string text = text_of_words(1000);
  const TextReader reader(folders());
  const PhonemeTable table = PhonemeTable::load(folders());
  const ProsodyModel model = ProsodyModel::load(folders());
  double speech_s = 0.0;
  for (auto _ : state) {
    const SpokenText spoken = apply_prosody(reader.read(text), table, model);
    speech_s = spoken.starts_ms.back() / 1000.0;
    benchmark::DoNotOptimize(spoken);
  }
  state.counters["speech_s"] = speech_s;
}
BENCHMARK(BM_text_to_prosody)->Unit(benchmark::kMillisecond);

// Through to the score, with the vowel targets analysed beforehand as a
// speaker keeps them.
void BM_text_to_score(benchmark::State& state) {
  const std::string text = text_of_words(1000);
  const TextReader reader(folders());
  const PhonemeTable table = PhonemeTable::load(folders());
  const ProsodyModel model = ProsodyModel::load(folders());
  const PresetTable presets = PresetTable::load(folders());
  analysis::Analysis analysis(folders());
  std::map<std::string, VowelShape> shapes;
  const SpokenText first = apply_prosody(reader.read(text), table, model);
  for (const std::string& name : presets_needed(first.phonemes, table)) {
    analysis::AnalysisInput input;
    std::copy(analysis::default_tractcfg.begin(), analysis::default_tractcfg.end(),
              input.tractcfg.begin());
    std::copy(analysis::default_phycons.begin(), analysis::default_phycons.end(),
              input.phycons.begin());
    input.p3cfg = presets.find(name);
    NullSink trace;
    NullSink process_output;
    shapes[name] = analysis.analyse(input, trace, process_output).area_function;
  }
  std::size_t columns = 0;
  for (auto _ : state) {
    const SpokenText spoken = apply_prosody(reader.read(text), table, model);
    SpeechSettings settings;
    settings.f0 = spoken.f0;
    const Score score = build_speech_score(spoken.phonemes, table, shapes, settings);
    columns = score.area_functions.size();
    benchmark::DoNotOptimize(score);
  }
  state.counters["area_columns"] = static_cast<double>(columns);
}
BENCHMARK(BM_text_to_score)->Unit(benchmark::kMillisecond);

// The whole path of every front end: the speech session reads a text of
// 1000 words, gives it its prosody, builds the score and labels it, its
// dictionary, rules and vowel shapes kept from the call before.
void BM_session_text_to_score(benchmark::State& state) {
  SayRequest request;
  request.text = text_of_words(1000);
  SpeechSession session(folders());
  NullSink sink;
  std::size_t segments = session.labelled_score(request, sink, sink).labels.segments.size();
  for (auto _ : state) {
    const LabelledScore labelled = session.labelled_score(request, sink, sink);
    segments = labelled.labels.segments.size();
    benchmark::DoNotOptimize(labelled);
  }
  state.counters["segments"] = static_cast<double>(segments);
}
BENCHMARK(BM_session_text_to_score)->Unit(benchmark::kMillisecond);

// A session's first text: the dictionary, the rules and the prosody read,
// the vowel shapes analysed, then the text spoken as above.
void BM_session_first_text(benchmark::State& state) {
  SayRequest request;
  request.text = text_of_words(1000);
  NullSink sink;
  for (auto _ : state) {
    SpeechSession session(folders());
    benchmark::DoNotOptimize(session.labelled_score(request, sink, sink));
  }
}
BENCHMARK(BM_session_first_text)->Unit(benchmark::kMillisecond)->Iterations(5);

// The rules on the dictionary's held-out words: phonemes right (one less
// per insertion, deletion or substitution), words wholly right.
void BM_letter_to_sound_held_out(benchmark::State& state) {
  const PronouncingDictionary dictionary = PronouncingDictionary::load(folders());
  const LetterToSound rules = LetterToSound::load(folders());
  std::vector<std::size_t> held_out;
  for (std::size_t i = 0; i < dictionary.size(); ++i) {
    const std::string_view word = dictionary.word(i);
    if (word.find('\'') == std::string_view::npos && is_held_out_word(word)) held_out.push_back(i);
  }
  const auto plain = [](const Pronunciation& phones) {
    std::vector<std::string> symbols;
    for (const LexicalPhone& phone : phones) symbols.push_back(phone.symbol);
    return symbols;
  };
  const auto distance = [](const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::vector<std::size_t> previous(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
      std::vector<std::size_t> current(b.size() + 1, i);
      for (std::size_t j = 1; j <= b.size(); ++j) {
        current[j] = std::min({previous[j] + 1, current[j - 1] + 1,
                               previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      }
      previous = current;
    }
    return previous[b.size()];
  };
  std::size_t phones = 0, edits = 0, right = 0, right_with_stress = 0;
  for (auto _ : state) {
    phones = edits = right = right_with_stress = 0;
    for (const std::size_t i : held_out) {
      const Pronunciation truth = dictionary.pronunciation(i);
      const Pronunciation guess = rules.pronounce(dictionary.word(i));
      phones += truth.size();
      edits += distance(plain(guess), plain(truth));
      right += plain(guess) == plain(truth) ? 1 : 0;
      right_with_stress += guess == truth ? 1 : 0;
    }
  }
  const auto words = static_cast<double>(held_out.size());
  state.counters["words"] = words;
  state.counters["phoneme_accuracy"] =
      1.0 - static_cast<double>(edits) / static_cast<double>(phones);
  state.counters["word_accuracy"] = static_cast<double>(right) / words;
  state.counters["word_accuracy_with_stress"] = static_cast<double>(right_with_stress) / words;
}
BENCHMARK(BM_letter_to_sound_held_out)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tractus::utterance

BENCHMARK_MAIN();
