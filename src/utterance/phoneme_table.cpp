/*
 * Turns the text of the phoneme file into a checked PhonemeTable and answers lookups in it. load
 * finds and reads the file and hands its text to parse, which goes through the document section by
 * section with the small readers above it. Those readers carry a dotted path such as timing.stop,
 * so that a refusal can name the key. A refused value ends the parse with an exception, so no
 * half-filled table gets out. The context vowel is checked last, because it is looked up among the
 * phonemes read before it.
 */
#include <cmath>
#include <nlohmann/json.hpp>

#include "data_text.hpp"
#include "messages.hpp"
#include "tractus/input_file.hpp"
#include "tractus/speech.hpp"

namespace tractus::utterance {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Serves two ends: it turns a phoneme's class text into its kind, and it lists the classes whose
// timing parse demands. A class added here makes its entry under timing compulsory in the data
// file.
const std::map<std::string, PhonemeClass>& class_names() {
  static const std::map<std::string, PhonemeClass> names{
      {"vowel", PhonemeClass::vowel},         {"diphthong", PhonemeClass::diphthong},
      {"stop", PhonemeClass::stop},           {"fricative", PhonemeClass::fricative},
      {"affricate", PhonemeClass::affricate}, {"approximant", PhonemeClass::approximant},
      {"pause", PhonemeClass::pause},         {"nasal", PhonemeClass::nasal}};
  return names;
}

[[noreturn]] void bad(const std::string& key, std::string_view expected) {
  throw PhonemesFileError(messages::phonemes_bad_key(key, expected));
}

// The result refers into `object`, so the document must outlive it.
const json& member(const json& object, const std::string& key, const std::string& path) {
  if (!object.is_object() || !object.contains(key)) bad(path + "." + key, "a value");
  return object.at(key);
}

// The fallback stands in only for a missing key: one that is present with a wrong value, such as
// -5 or a string, is still refused. Without a fallback the key is compulsory.
double number(const json& object, const std::string& key, const std::string& path,
              std::optional<double> fallback = std::nullopt) {
  if (fallback && (!object.is_object() || !object.contains(key))) return *fallback;
  const json& value = member(object, key, path);
  // is_number comes first because get<double> on a string would throw the JSON library's own
  // error, which lacks the path. Zero passes; callers with a narrower range check it themselves.
  if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0.0) {
    bad(path + "." + key, "a number not below 0");
  }
  return value.get<double>();
}

std::string text(const json& object, const std::string& key, const std::string& path) {
  const json& value = member(object, key, path);
  if (!value.is_string()) bad(path + "." + key, "a string");
  return value.get<std::string>();
}

// Only transition_ms is compulsory; the rest read as 0 when absent, since a vowel has no closure
// and a stop's length comes from its closure and release.
ClassTiming read_timing(const json& entry, const std::string& path) {
  ClassTiming t;
  t.duration_ms = number(entry, "duration_ms", path, 0.0);
  t.closure_ms = number(entry, "closure_ms", path, 0.0);
  t.release_ms = number(entry, "release_ms", path, 0.0);
  t.aspiration_ms = number(entry, "aspiration_ms", path, 0.0);
  t.closure_area_cm2 = number(entry, "closure_area_cm2", path, 0.0);
  t.transition_ms = number(entry, "transition_ms", path);
  t.undershoot_ms = number(entry, "undershoot_ms", path, 0.0);
  return t;
}

// An absent body is no error: the empty result lets parse turn from the phoneme to its place. Once
// there is a body, it needs both preset and weight.
std::optional<BodyTarget> read_body(const json& object, const std::string& path) {
  if (!object.is_object() || !object.contains("body")) return std::nullopt;
  const json& body = object.at("body");
  const std::string body_path = path + ".body";
  BodyTarget target{text(body, "preset", body_path), number(body, "weight", body_path)};
  if (target.weight > 1.0) bad(body_path + ".weight", "a number from 0 to 1");
  return target;
}

// The constriction of a consonant at its place.
Constriction read_constriction(const json& entry, const std::string& path, const json& place,
                               const std::string& place_path) {
  Constriction c;
  c.at_lips = place.contains("at_lips") && place.at("at_lips").is_boolean() &&
              place.at("at_lips").get<bool>();
  // A phoneme may sit a little off its place's usual distance (S in front
  // of T's closure).
  if (!c.at_lips) {
    // The place's distance is read first, as the fallback argument, so the place must give one
    // even where the phoneme has its own. With 2.0 at the place and 1.6 at the phoneme, 1.6 is
    // used.
    c.distance_cm = number(entry, "distance_cm", path, number(place, "distance_cm", place_path));
  }
  c.area_cm2 = number(entry, "area_cm2", path);
  c.extent_cm = number(entry, "extent_cm", path);
  // The cast cuts off a fraction, so 1.8 becomes 1.
  c.noise_offset = static_cast<int>(number(entry, "noise_offset", path, 1.0));
  c.opening_rate_cm2_per_s = number(place, "opening_rate_cm2_per_s", place_path);
  // number lets 0 through, but a rate of 0 would open nothing.
  if (!(c.opening_rate_cm2_per_s > 0.0)) {
    bad(place_path + ".opening_rate_cm2_per_s", "a number above 0");
  }
  if (place.contains("follows_vowel_cm")) {
    const json& range = place.at("follows_vowel_cm");
    // The size is tested before the elements, and their type before their values. [4, 6] passes;
    // [6, 4], [5, 5] and [0, 5] are refused.
    if (!range.is_array() || range.size() != 2 || !range[0].is_number() || !range[1].is_number() ||
        !(range[0].get<double>() < range[1].get<double>()) || !(range[0].get<double>() > 0.0)) {
      bad(place_path + ".follows_vowel_cm", "[from, to] in cm, from below to");
    }
    c.follows_from_cm = range[0].get<double>();
    c.follows_to_cm = range[1].get<double>();
  }
  return c;
}

}  // namespace

PhonemeTable PhonemeTable::parse(std::string_view json_text) {
  json document;
  try {
    document = json::parse(json_text.begin(), json_text.end());
  } catch (const json::parse_error& error) {
    // Rethrown as the table's own error type, so that load adds the file's path to a syntax error
    // as it does to a bad key.
    throw PhonemesFileError(error.what());
  }
  if (!document.is_object()) bad("the file", "one JSON object");
  PhonemeTable table;
  table.context_vowel_ = text(document, "context_vowel", "phonemes.json");
  table.ending_ms_ = number(document, "ending_ms", "phonemes.json");

  for (const auto& [name, voice] : member(document, "voices", "phonemes.json").items()) {
    const std::string path = "voices." + name;
    // Values meet fields by position, here and in the glottis, velum and intonation blocks below,
    // so their order must follow that of the fields in each struct.
    table.voices_[name] = {number(voice, "slow_area_cm2", path),
                           number(voice, "pulse_area_cm2", path)};
  }
  if (table.voices_.empty()) bad("voices", "at least one voice");

  const json& glottis = member(document, "glottis", "phonemes.json");
  table.glottis_ = {number(glottis, "open_cm2", "glottis"),
                    number(glottis, "aspiration_cm2", "glottis"),
                    number(glottis, "voiced_frication_cm2", "glottis"),
                    number(glottis, "closure_pulse_factor", "glottis"),
                    number(glottis, "onset_ms", "glottis"),
                    number(glottis, "gesture_ms", "glottis")};

  const json& velum = member(document, "velum", "phonemes.json");
  table.velum_ = {number(velum, "nasal_cm2", "velum"),
                  number(velum, "nasalised_vowel_cm2", "velum"),
                  number(velum, "movement_ms", "velum"), number(velum, "lead_ms", "velum"),
                  number(velum, "lag_ms", "velum")};

  const json& intonation = member(document, "intonation", "phonemes.json");
  table.intonation_ = {number(intonation, "start_hz", "intonation"),
                       number(intonation, "end_hz", "intonation"),
                       number(intonation, "stress_raise", "intonation"),
                       number(intonation, "stress_lengthen", "intonation"),
                       number(intonation, "unstressed_shorten", "intonation")};

  const json& timing = member(document, "timing", "phonemes.json");
  for (const auto& [name, kind] : class_names()) {
    // Fills an entry for each named class, which is what lets timing() use at() on a parsed table
    // without a miss.
    table.timing_[kind] = read_timing(member(timing, name, "timing"), "timing." + name);
  }

  const json& places = member(document, "places", "phonemes.json");
  for (const auto& [symbol, entry] : member(document, "phonemes", "phonemes.json").items()) {
    const std::string path = "phonemes." + symbol;
    PhonemeEntry phoneme;
    const auto kind = class_names().find(text(entry, "class", path));
    if (kind == class_names().end()) bad(path + ".class", "a phoneme class");
    phoneme.kind = kind->second;
    phoneme.example = text(entry, "example", path);
    if (entry.contains("voiced")) {
      if (!entry.at("voiced").is_boolean()) bad(path + ".voiced", "true or false");
      phoneme.voiced = entry.at("voiced").get<bool>();
    }
    // The class decides which keys are read: vowels and diphthongs need targets, a pause needs
    // neither targets nor a place, and the other classes need a place.
    if (phoneme.kind == PhonemeClass::vowel || phoneme.kind == PhonemeClass::diphthong) {
      const json& targets = member(entry, "targets", path);
      // The exact count also guarantees that targets.front() exists when the context vowel is
      // resolved at the end.
      const std::size_t count = phoneme.kind == PhonemeClass::vowel ? 1 : 2;
      if (!targets.is_array() || targets.size() != count) {
        bad(path + ".targets", count == 1 ? "one preset name" : "two preset names");
      }
      for (const json& target : targets) {
        if (!target.is_string()) bad(path + ".targets", "preset names");
        phoneme.targets.push_back(target.get<std::string>());
      }
    } else if (phoneme.kind != PhonemeClass::pause) {
      phoneme.place = text(entry, "place", path);
      const std::string place_path = "places." + phoneme.place;
      // The place must exist even for a consonant without area_cm2, since its body may still come
      // from there.
      const json& place = member(places, phoneme.place, "places");
      // A consonant without a smallest area (HH) keeps the shape of its context.
      if (entry.contains("area_cm2")) {
        phoneme.constriction = read_constriction(entry, path, place, place_path);
      }
      phoneme.rounding_cm2 = number(entry, "rounding_cm2", path, 0.0);
      phoneme.body = read_body(entry, path);
      // The phoneme's own body replaces the place's as a whole; preset and weight are not mixed
      // from the two.
      if (!phoneme.body) phoneme.body = read_body(place, place_path);
    }
    table.entries_.emplace(symbol, std::move(phoneme));
  }
  if (!table.entries_.contains(table.context_vowel_) ||
      table.entries_.at(table.context_vowel_).kind != PhonemeClass::vowel) {
    bad("context_vowel", "the symbol of a vowel");
  }
  // The context is spoken through its preset.
  table.context_vowel_ = table.entries_.at(table.context_vowel_).targets.front();
  // From here on context_vowel_ holds a preset name, no longer the symbol given in the file.
  return table;
}

PhonemeTable PhonemeTable::load(const std::vector<fs::path>& data_folders) {
  const auto path = find_data_file(data_folders, phonemes_file);
  if (!path) throw PhonemesFileError(messages::phonemes_not_found(folder_list(data_folders)));
  std::string contents;
  try {
    contents = read_data_text(*path);
  } catch (const files::FileError& error) {
    throw PhonemesFileError(error.what());
  }
  try {
    return parse(contents);
  } catch (const PhonemesFileError& error) {
    throw PhonemesFileError(messages::in_file(path->string(), error.what()));
  }
}

// Matches the symbol exactly, case included, so read_phonemes puts the user's text in capitals
// first. The pointer leads into this table and must not outlive it; nullptr means no such symbol.
const PhonemeEntry* PhonemeTable::find(std::string_view symbol) const {
  const auto entry = entries_.find(std::string(symbol));
  return entry == entries_.end() ? nullptr : &entry->second;
}

std::vector<std::string> PhonemeTable::symbols() const {
  std::vector<std::string> list;
  for (const auto& entry : entries_) list.push_back(entry.first);
  return list;
}

const ClassTiming& PhonemeTable::timing(PhonemeClass kind) const { return timing_.at(kind); }

// A stop or an affricate lasts as long as its two parts. A closure of 60 ms and a release of 40 ms
// give 100 ms; phoneme_timeline divides by the same sum, so a stop shortened to 50 ms keeps 30 ms
// of closure.
double PhonemeTable::class_duration_ms(PhonemeClass kind) const {
  const ClassTiming& t = timing(kind);
  if (kind == PhonemeClass::stop || kind == PhonemeClass::affricate) {
    return t.closure_ms + t.release_ms;
  }
  return t.duration_ms;
}

const VoiceQuality& PhonemeTable::voice(std::string_view name) const {
  const auto voice = voices_.find(std::string(name));
  if (voice != voices_.end()) return voice->second;
  std::string known;
  for (const std::string& n : voice_names()) known += (known.empty() ? "" : ", ") + n;
  throw SpeechError(messages::unknown_voice(name, known));
}

std::vector<std::string> PhonemeTable::voice_names() const {
  std::vector<std::string> list;
  for (const auto& entry : voices_) list.push_back(entry.first);
  return list;
}

// Areas grow with the square of a length. The length is a factor, 1 leaving the voice as it is: at
// 1.2 the scale is 1.44, and a slow area of 0.05 cm2 becomes 0.072 cm2.
VoiceQuality scaled_voice_quality(const VoiceQuality& quality, double vocal_fold_length) {
  const double scale = vocal_fold_length * vocal_fold_length;
  return {quality.slow_area_cm2 * scale, quality.pulse_area_cm2 * scale};
}

}  // namespace tractus::utterance
