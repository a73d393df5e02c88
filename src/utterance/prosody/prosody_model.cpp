// The reader of data/prosody.json.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>

#include "data_text.hpp"
#include "decimal_text.hpp"
#include "json_document.hpp"
#include "messages.hpp"
#include "prosody_messages.hpp"
#include "tractus/input_file.hpp"
#include "tractus/presets.hpp"
#include "tractus/prosody.hpp"

namespace tractus::utterance {

namespace {

using Json = nlohmann::json;

[[noreturn]] void bad(const std::string& key, std::string_view expected) {
  throw ProsodyFileError(prosody_messages::bad_key(key, expected));
}

// Finds a key or refuses the file by its path: pause_ms missing from phrases.question is reported
// as phrases.question.pause_ms. Testing the type first gives a list or a number the same refusal.
// The reference points into `object`, which must outlive it.
const Json& member(const Json& object, const std::string& key, const std::string& path) {
  if (!object.is_object() || !object.contains(key)) bad(path + "." + key, "a value");
  return object.at(key);
}

// The number of `key` when it lies within least..most.
double number(const Json& object, const std::string& key, const std::string& path, double least,
              double most) {
  const Json& value = member(object, key, path);
  const std::string range = "a number from " + write_decimal(least) + " to " + write_decimal(most);
  if (!value.is_number()) bad(path + "." + key, range);
  const double x = value.get<double>();
  // Both ends of the range are allowed. NaN would pass the two comparisons, so finiteness is
  // tested on its own.
  if (!std::isfinite(x) || x < least || x > most) bad(path + "." + key, range);
  return x;
}

// The vowel, consonant and phrase_final values are factors on a duration, while shortest_ms is a
// floor in milliseconds; the timing applies the floor before the phrase_final factor.
ProsodyDurations read_durations(const Json& d) {
  const std::string path = "durations";
  ProsodyDurations durations;
  durations.primary_vowel = number(d, "primary_vowel", path, 0.1, 5.0);
  durations.secondary_vowel = number(d, "secondary_vowel", path, 0.1, 5.0);
  durations.unstressed_vowel = number(d, "unstressed_vowel", path, 0.1, 5.0);
  durations.consonant = number(d, "consonant", path, 0.1, 5.0);
  durations.phrase_final = number(d, "phrase_final", path, 0.5, 5.0);
  durations.shortest_ms = number(d, "shortest_ms", path, 10.0, 1000.0);
  return durations;
}

// The two times have lower bounds above zero, while accent_st is signed and may be negative.
ProsodyIntonation read_intonation(const Json& i) {
  const std::string path = "intonation";
  ProsodyIntonation intonation;
  intonation.declination_ms = number(i, "declination_ms", path, 100.0, 60000.0);
  intonation.accent_st = number(i, "accent_st", path, -12.0, 12.0);
  intonation.accent_peak = number(i, "accent_peak", path, 0.0, 1.0);
  intonation.boundary_ms = number(i, "boundary_ms", path, 1.0, 2000.0);
  return intonation;
}

PhraseTune read_tune(const Json& t, const std::string& path) {
  PhraseTune tune;
  // Without this test a tune of the wrong type would be reported as lacking its first key instead
  // of being named itself.
  if (!t.is_object()) bad(path, "an object");
  tune.pause_ms = number(t, "pause_ms", path, 0.0, 5000.0);
  tune.nucleus_st = number(t, "nucleus_st", path, -24.0, 24.0);
  tune.end_st = number(t, "end_st", path, -24.0, 24.0);
  // The presence of the key is the switch. A key that holds null still counts as present and is
  // then refused by number().
  tune.rises_at_end = t.contains("rise_from_st");
  if (tune.rises_at_end) tune.rise_from_st = number(t, "rise_from_st", path, -24.0, 24.0);
  tune.accent_scale = number(t, "accent_scale", path, 0.0, 4.0);
  tune.reset = number(t, "reset", path, 0.0, 1.0);
  return tune;
}

// The names are the keys looked up under phrases, and parse requires a tune for each of them. A
// new boundary needs an entry here, or tune() has nothing to return for it.
constexpr std::array<std::pair<PhraseBoundary, const char*>, 5> boundary_names = {{
    {PhraseBoundary::continuation, "continuation"},
    {PhraseBoundary::clause, "clause"},
    {PhraseBoundary::statement, "statement"},
    {PhraseBoundary::exclamation, "exclamation"},
    {PhraseBoundary::question, "question"},
}};

}  // namespace

// Builds the whole model or throws ProsodyFileError at the first problem. Each value is checked as
// it is read, so the later steps use the factors and times without testing their ranges again.
ProsodyModel ProsodyModel::parse(std::string_view json_text) {
  Json document;
  try {
    document = json::parse_document(json_text);
  } catch (const json::DocumentError& error) {
    // The JSON reader's error becomes a ProsodyFileError, which lets load() catch one type and add
    // the file's path to it.
    throw ProsodyFileError(error.what());
  }
  if (!document.is_object()) bad("the file", "one JSON object");
  ProsodyModel model;
  model.durations_ = read_durations(member(document, "durations", "prosody.json"));
  model.intonation_ = read_intonation(member(document, "intonation", "prosody.json"));
  const Json& phrases = member(document, "phrases", "prosody.json");
  for (const auto& [boundary, name] : boundary_names) {
    model.tunes_[boundary] =
        read_tune(member(phrases, name, "phrases"), std::string("phrases.") + name);
  }
  const Json& speakers = member(document, "speakers", "prosody.json");
  // An empty object is refused too, since range_scale() could then answer for no speaker at all.
  if (!speakers.is_object() || speakers.empty()) bad("speakers", "an object of speakers");
  for (const auto& [name, speaker] : speakers.items()) {
    model.range_scales_[name] = number(speaker, "range_scale", "speakers." + name, 0.1, 4.0);
  }
  const Json& words = member(document, "unaccented_words", "prosody.json");
  if (!words.is_array()) bad("unaccented_words", "a list of words");
  for (const Json& word : words) {
    if (!word.is_string()) bad("unaccented_words", "a list of words");
    model.unaccented_.push_back(word.get<std::string>());
  }
  // is_unaccented() searches by halving and needs this order. A word listed twice does no harm.
  std::sort(model.unaccented_.begin(), model.unaccented_.end());
  return model;
}

// Takes the file that find_data_file picks from the folders. A file not found, one that can't be
// read and one with bad contents all end in a ProsodyFileError.
ProsodyModel ProsodyModel::load(const std::vector<std::filesystem::path>& data_folders) {
  const auto path = find_data_file(data_folders, prosody_file);
  if (!path) throw ProsodyFileError(prosody_messages::not_found(folder_list(data_folders)));
  std::string text;
  try {
    text = read_data_text(*path);
  } catch (const files::FileError& error) {
    throw ProsodyFileError(error.what());
  }
  try {
    return parse(text);
  } catch (const ProsodyFileError& error) {
    // parse() sees only text and names only keys, so the path of the file is put in front here.
    throw ProsodyFileError(messages::in_file(path->string(), error.what()));
  }
}

// Throws std::out_of_range for a boundary that parse() stored no tune for.
const PhraseTune& ProsodyModel::tune(PhraseBoundary boundary) const { return tunes_.at(boundary); }

// An unknown speaker is an error of the request, not of the file, hence SpeechError; its message
// lists the known names separated by commas.
double ProsodyModel::range_scale(std::string_view speaker) const {
  const auto found = range_scales_.find(speaker);
  if (found != range_scales_.end()) return found->second;
  std::string known;
  for (const auto& [name, scale] : range_scales_) known += (known.empty() ? "" : ", ") + name;
  throw SpeechError(prosody_messages::unknown_speaker(speaker, known));
}

// The match is exact, letter case included, so the file must spell its words as ReadWord does.
bool ProsodyModel::is_unaccented(std::string_view word) const {
  return std::binary_search(unaccented_.begin(), unaccented_.end(), word);
}

}  // namespace tractus::utterance
