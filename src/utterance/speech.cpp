/*
 * Turns a text of phoneme symbols into a Score: breakpoints over time for the tract's areas, the
 * glottis, the velum and F0. read_phonemes parses the words and presets_needed names the vowel
 * shapes they call for; Speaker::score analyses those not yet in its cache before
 * build_speech_score runs, which refuses a preset without a shape. That function settles the
 * durations first, then lays out held pieces phoneme by phoneme, in separate lists for shape,
 * glottis and port. Helpers turn the pieces into tracks by placing two breakpoints around each
 * change of value. Refused input is reported as a SpeechError.
 */
#include "tractus/speech.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numeric>
#include <sstream>

#include "decimal_text.hpp"
#include "messages.hpp"
#include "tractus/input_policy.hpp"
#include "tractus/synthesis.hpp"

namespace tractus::utterance {

namespace {

// The kind stored with a breakpoint says how the track reaches it from the breakpoint before, not
// how it leaves it.
constexpr double line_kind = 1;
constexpr double half_cosine_kind = 2;
// Bounds for a duration written in the text. The lower one is also the floor for durations worked
// out from the table, so that a fast tempo cannot shrink a sound to nothing.
constexpr double shortest_phoneme_ms = 10.0;
constexpr double longest_phoneme_ms = 10000.0;
// One call of the synthesis makes at most an hour of signal.
constexpr double longest_call_ms =
    1000.0 * static_cast<double>(synthesis::max_signal_samples - 1) / synthesis::output_rate_hz;
// A transition takes at most this share of either piece it joins, so the
// columns of a piece never cross.
constexpr double largest_transition_share = 0.45;
// The shortest half transition: columns stay well apart on the 0.1 ms grid.
constexpr double shortest_half_transition_ms = 0.5;
// The constriction narrows its neighbours over this length.
constexpr double constriction_taper_cm = 1.5;
// The weight of the following vowel in a consonant's context: speakers
// anticipate the next vowel more than they keep the last.
constexpr double anticipation = 0.6;
// A diphthong holds its first target for this share of its time.
constexpr double diphthong_onset_share = 0.4;
// An affricate opens from its closure into its frication this fast.
constexpr double affricate_release_ms = 5.0;
// The whole change takes 4 ms, so it reaches 2 ms to either side of the end of the closure when
// the pieces are long enough.
constexpr double stop_release_transition_ms = 4.0;
// Aspiration takes at most this share of the sound after the stop.
constexpr double largest_aspiration_share = 0.6;
// A voiced stop's pulses grow to full strength over the last quarter of
// its closure.
constexpr double voicing_lead_share = 0.25;

std::string upper(std::string_view word) {
  std::string result(word);
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // plain char may hold.
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

// A blank as separator also takes commas and swallows runs of either, so "A, B" gives two words.
// With another separator, empty parts between two separators are kept, while one separator at the
// very end adds no part.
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
  // The whole text must be consumed, so a number with trailing characters such as "120x" is
  // refused rather than cut short.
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

// A value held over [start, end), reached by a change of `transition_ms`
// centred on `start`.
template <typename Value>
struct Held {
  double start = 0.0;
  double end = 0.0;
  Value value{};
  double transition_ms = 0.0;
};

// Half the length of the change between pieces i - 1 and i, so i must be at least 1. With a
// transition of 40 ms and a shorter piece of 30 ms, the share limit wins: min(20, 0.45 * 30) =
// 13.5 ms. Two changes into the same piece thus take at most nine tenths of it, except where the
// floor of 0.5 ms applies, which overrides both limits.
template <typename Value>
double half_transition(const std::vector<Held<Value>>& pieces, std::size_t i) {
  const double shorter =
      std::min(pieces[i - 1].end - pieces[i - 1].start, pieces[i].end - pieces[i].start);
  return std::max(shortest_half_transition_ms,
                  std::min(0.5 * pieces[i].transition_ms, largest_transition_share * shorter));
}

// Two shapes are equal only when every area and the noise offset match exactly. That works for
// repeated vowels, because both pieces copy their areas from the same stored vector.
struct Shape {
  std::vector<double> areas;
  int noise_offset = -1;
  bool operator==(const Shape&) const = default;
};

// Expects at least one piece, in time order and without gaps. A piece that stays unchanged to its
// end needs no column of its own there, so each change gives two columns, and one more closes the
// track at the end of the last piece.
std::vector<AreaBreakpoint> area_columns(const std::vector<Held<Shape>>& pieces) {
  const auto column = [](double time, double kind, const Shape& shape) {
    return AreaBreakpoint{time, kind, static_cast<double>(shape.noise_offset), shape.areas};
  };
  std::vector<AreaBreakpoint> columns;
  // The first column sets the noise offset, so a score sounds alike on any
  // synthesiser.
  Shape first = pieces.front().value;
  // Only this first column has a negative offset replaced by 1; the later columns pass on the
  // offset of their piece.
  if (first.noise_offset < 0) first.noise_offset = 1;
  columns.push_back(column(0.0, line_kind, first));
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    // No columns between equal pieces: the shape simply holds across the boundary.
    if (pieces[i].value == pieces[i - 1].value) continue;
    const double h = half_transition(pieces, i);
    // A column's offset holds from the column before it: the consonant's
    // source moves as the change into it starts.
    columns.push_back(column(pieces[i].start - h, line_kind, pieces[i - 1].value));
    columns.push_back(column(pieces[i].start + h, half_cosine_kind, pieces[i].value));
  }
  columns.push_back(column(pieces.back().end, line_kind, pieces.back().value));
  return columns;
}

// The breakpoints of a scalar track between its pieces: a half cosine
// from each value to the next, centred on the boundary.
void add_transitions(const std::vector<Held<double>>& pieces, std::vector<Breakpoint>& track) {
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    if (pieces[i].value == pieces[i - 1].value) continue;
    const double h = half_transition(pieces, i);
    track.push_back({pieces[i].start - h, pieces[i - 1].value, line_kind});
    track.push_back({pieces[i].start + h, pieces[i].value, half_cosine_kind});
  }
}

// A scalar track that rises from 0 over `onset_ms` at the start and falls to
// 0 over as long at the end.
std::vector<Breakpoint> voicing_track(const std::vector<Held<double>>& pieces, double onset_ms) {
  const auto piece_length = [&](std::size_t i) { return pieces[i].end - pieces[i].start; };
  // Rise and fall are capped like the transitions, so they cannot meet even when there is only one
  // piece. With an onset of 30 ms and a first piece of 40 ms, the rise takes 0.45 * 40 = 18 ms,
  // and the first transition starts no earlier than 22 ms.
  const double onset = std::min(onset_ms, largest_transition_share * piece_length(0));
  const double offset =
      std::min(onset_ms, largest_transition_share * piece_length(pieces.size() - 1));
  std::vector<Breakpoint> track{{0.0, 0.0, line_kind},
                                {onset, pieces.front().value, half_cosine_kind}};
  add_transitions(pieces, track);
  const double end = pieces.back().end;
  track.push_back({end - offset, pieces.back().value, line_kind});
  track.push_back({end, 0.0, half_cosine_kind});
  return track;
}

// The velopharyngeal port area over time: closed unless a piece opens it,
// then moving between pieces along half cosines. Empty when no piece opens
// the port, so an oral utterance has no velum track.
std::vector<Breakpoint> port_track(const std::vector<Held<double>>& pieces) {
  if (std::none_of(pieces.begin(), pieces.end(), [](const Held<double>& p) { return p.value > 0; }))
    return {};
  std::vector<Breakpoint> track{{0.0, pieces.front().value, line_kind}};
  add_transitions(pieces, track);
  track.push_back({pieces.back().end, pieces.back().value, line_kind});
  return track;
}

// The velum lowers ahead of a nasal consonant and rises after it, so that
// the port is open over the whole oral closure and nasalises the vowels
// beside it a little; a neighbour gives at most half its time.
void widen_nasal_port(std::vector<Held<double>>& pieces, const std::vector<PhonemeEntry>& entries,
                      const VelumGestures& velum) {
  // The entries run parallel to the pieces, one each. Only port boundaries move, and a boundary is
  // always moved on both sides so that no gap opens. A vowel between two nasals is shortened
  // twice, each time by at most half of what is left: with 60 ms gestures, 100 ms gives 50 to the
  // first nasal and 25 to the second.
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (entries[i].kind != PhonemeClass::nasal) continue;
    // A neighbour with the same port area, such as another nasal, needs no earlier or later
    // opening, so that boundary stays.
    if (i > 0 && pieces[i - 1].value != pieces[i].value) {
      Held<double>& before = pieces[i - 1];
      const double lead = std::min(velum.lead_ms, 0.5 * (before.end - before.start));
      before.end -= lead;
      pieces[i].start -= lead;
    }
    if (i + 1 < pieces.size() && pieces[i + 1].value != pieces[i].value) {
      Held<double>& after = pieces[i + 1];
      const double lag = std::min(velum.lag_ms, 0.5 * (after.end - after.start));
      after.start += lag;
      pieces[i].end += lag;
    }
  }
}

// Both lists must have the same number of sections. With areas of 2 and 4 and a weight of 0.6, the
// result is 0.4 * 2 + 0.6 * 4 = 3.2.
std::vector<double> mixed(const std::vector<double>& a, const std::vector<double>& b,
                          double weight_of_b) {
  std::vector<double> result(a.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    result[i] = (1 - weight_of_b) * a[i] + weight_of_b * b[i];
  return result;
}

// The context's areas narrowed to `area` over the constriction and, tapering
// off, beside it.
// Places and extents are a male speaker's; `size` scales them to another.
std::vector<double> constricted(std::vector<double> areas, const Constriction& c, double area,
                                double dx, double size) {
  const double length = dx * static_cast<double>(areas.size());
  // The extent is cut to the tract's length. That also keeps the lower bound of the clamp below
  // from exceeding its upper one, which std::clamp requires.
  const double half_extent = 0.5 * std::min(c.extent_cm * size, length);
  const double centre = c.at_lips
                            ? length - half_extent
                            : std::clamp(c.distance_cm * size, half_extent, length - half_extent);
  for (std::size_t j = 0; j < areas.size(); ++j) {
    // Sections are judged by their centres, measured from the end where index 0 lies; the lips are
    // at the other end.
    const double x = (static_cast<double>(j) + 0.5) * dx;
    const double outside = std::abs(x - centre) - half_extent;
    // Beside the constriction the limit rises in a straight line to the section's own area. With a
    // constriction of 0.1, a section of 2.1 and a distance of 0.75 cm, it is 0.1 + 2.0 * 0.5 =
    // 1.1.
    const double limit =
        outside <= 0.0 ? area
                       : area + (areas[j] - area) * std::min(1.0, outside / constriction_taper_cm);
    // The minimum makes sure that a section is only ever narrowed: one already smaller than the
    // constriction keeps its area.
    areas[j] = std::min(areas[j], limit);
  }
  return areas;
}

// The two glottal areas of a held piece; add_glottis puts them on separate tracks with the same
// boundaries.
struct Glottis {
  double slow = 0.0;
  double pulse = 0.0;
};

}  // namespace

// A word is a symbol, then an optional stress digit, an optional '~' and an optional ":ms", as in
// "AA1~:120". The parts are taken off from the right. What is left is looked up first as a table
// symbol, then as a stressed vowel or diphthong, and last as a preset name, so a table symbol
// hides a preset of the same name.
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
      // A colon in first place leaves no symbol, so it is refused along with a duration that is
      // unreadable or out of range.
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
    // The full symbol has been tried already, so an entry whose own name ends in a digit is not
    // mistaken for a stressed one. The digit is taken as stress only if the rest is a vowel or
    // diphthong.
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
      // The symbol is in capitals by now, so the preset names are raised to match. The phoneme
      // keeps the name in its own spelling, because shapes are looked up by it.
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

// The contour is a list of time:hertz pairs, such as "0:120,300:100". Messages count the parts
// from 1.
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
    const auto hz = colon == std::string::npos
                        ? std::nullopt
                        : parse_number(std::string_view(part).substr(colon + 1));
    if (!time || !hz) throw SpeechError(messages::malformed_f0(part, i + 1));
    if (!(*hz >= lowest_f0_hz && *hz <= highest_f0_hz)) {
      throw SpeechError(messages::f0_out_of_range(part, i + 1));
    }
    // Points must lie at least 1 ms apart: after one at 100 ms, 100.5 is refused and 101 accepted.
    if (*time < 0.0 || (!contour.empty() && *time < contour.back().time_ms + 1.0)) {
      throw SpeechError(messages::f0_times_not_increasing(part, i + 1));
    }
    if (*time > longest_call_ms) throw SpeechError(messages::f0_time_too_late(part, i + 1));
    contour.push_back({*time, *hz});
  }
  return contour;
}

// Each name is listed once, in order of first use. The phonemes must have been read with the same
// table, since their symbols are looked up without a check.
std::vector<std::string> presets_needed(const std::vector<SpokenPhoneme>& phonemes,
                                        const PhonemeTable& table) {
  std::vector<std::string> names;
  const auto add = [&](const std::string& name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  };
  bool any_consonant = false;
  for (const SpokenPhoneme& p : phonemes) {
    if (!p.preset.empty()) {
      add(p.preset);
      continue;
    }
    const PhonemeEntry& entry = *table.find(p.symbol);
    for (const std::string& target : entry.targets) add(target);
    any_consonant = any_consonant || !is_vocalic(entry.kind);
  }
  // A pause counts as a consonant here, as it also takes its shape from its neighbours. The
  // context vowel is requested even when a neighbour may serve, which spares a search for
  // neighbours here.
  if (any_consonant) add(table.context_vowel());
  return names;
}

// The settings are checked first, then durations are fixed, then one pass over the phonemes fills
// the piece lists, and the tracks are made from them at the end. The symbols must come from the
// same table, and the shapes must cover the names given by presets_needed.
Score build_speech_score(const std::vector<SpokenPhoneme>& phonemes, const PhonemeTable& table,
                         const std::map<std::string, VowelShape>& shapes,
                         const SpeechSettings& settings) {
  if (phonemes.empty()) throw SpeechError(std::string(messages::empty_text));
  // The ranges are written as a negated "inside" test so that NaN, for which every comparison is
  // false, is refused too.
  if (!(settings.tempo >= 0.25 && settings.tempo <= 4.0)) {
    throw SpeechError(std::string(messages::tempo_range));
  }
  if (!(settings.sections >= 1 && settings.sections <= synthesis::max_sections)) {
    throw SpeechError(std::string(messages::sections_range));
  }
  if (settings.vowel_ms && !(*settings.vowel_ms >= 20.0 && *settings.vowel_ms <= 10000.0)) {
    throw SpeechError(std::string(messages::vowel_duration_range));
  }
  const double vowel_ms = settings.vowel_ms.value_or(table.timing(PhonemeClass::vowel).duration_ms);
  // The limit is half of the vowel's length before tempo and stress: a vowel of 160 ms allows at
  // most 80 ms.
  if (settings.transition_ms &&
      !(*settings.transition_ms >= 1.0 && *settings.transition_ms <= 0.5 * vowel_ms)) {
    throw SpeechError(std::string(messages::transition_range));
  }
  if (!(settings.speaker_size > 0.0 && settings.speaker_size <= 2.0)) {
    throw SpeechError(std::string(messages::speaker_size_range));
  }
  if (!(settings.vocal_fold_length > 0.0 && settings.vocal_fold_length <= 2.0)) {
    throw SpeechError(std::string(messages::vocal_fold_length_range));
  }
  for (const std::optional<double>& hz : {settings.f0_start_hz, settings.f0_end_hz}) {
    if (hz && !(*hz >= lowest_f0_hz && *hz <= highest_f0_hz)) {
      throw SpeechError(std::string(messages::voice_f0_range));
    }
  }
  // The table's glottis is a male speaker's: its areas scale with the square
  // of the speaker's fold length; F0 is the speaker's where the settings say.
  VoiceQuality voice = table.voice(settings.voice);
  GlottalGestures glottis = table.glottis();
  Intonation intonation = table.intonation();
  // A fold length of 0.7 gives a factor of 0.49.
  const double glottal_area_scale = settings.vocal_fold_length * settings.vocal_fold_length;
  // The velopharyngeal port is an area of the tract and scales as its areas.
  const double tract_area_scale = settings.speaker_size * settings.speaker_size;
  voice.slow_area_cm2 *= glottal_area_scale;
  voice.pulse_area_cm2 *= glottal_area_scale;
  glottis.open_cm2 *= glottal_area_scale;
  glottis.voiced_frication_cm2 *= glottal_area_scale;
  if (settings.f0_start_hz) intonation.start_hz = *settings.f0_start_hz;
  if (settings.f0_end_hz) intonation.end_hz = *settings.f0_end_hz;
  const auto nss = static_cast<std::size_t>(settings.sections);

  // Entries, with held presets spoken as vowels.
  std::vector<PhonemeEntry> entries;
  for (const SpokenPhoneme& p : phonemes) {
    if (p.preset.empty()) {
      entries.push_back(*table.find(p.symbol));
    } else {
      PhonemeEntry vowel;
      vowel.targets = {p.preset};
      entries.push_back(vowel);
    }
  }

  const auto shape_of = [&](const std::string& preset) -> const VowelShape& {
    const auto shape = shapes.find(preset);
    if (shape == shapes.end()) throw SpeechError(messages::missing_shape(preset));
    return shape->second;
  };
  // The tract length is the mean over the vowels spoken (the context vowel
  // when there is none).
  double length_sum = 0.0;
  int length_count = 0;
  for (const PhonemeEntry& entry : entries) {
    for (const std::string& target : entry.targets) {
      // Each target counts once per use, so a diphthong counts twice and a repeated vowel weighs
      // more. A vowel of 18 cm and a diphthong of 16 and 17 cm give 51 / 3 = 17 cm.
      for (const TubeSection& s : shape_of(target)) length_sum += s.length;
      ++length_count;
    }
  }
  if (length_count == 0) {
    for (const TubeSection& s : shape_of(table.context_vowel())) length_sum += s.length;
    length_count = 1;
  }
  const double tract_length = length_sum / length_count;
  if (!(tract_length > 0.0)) throw SpeechError(std::string(messages::vowel_without_length));
  // One section length serves the whole score, so every shape is brought to the same number of
  // sections; with 17 cm and 34 sections dx is 0.5 cm.
  const double dx = tract_length / static_cast<double>(nss);
  // Areas are worked out once per preset. Inserting into a std::map leaves references to its other
  // elements valid, which context relies on when it holds two of these at once.
  std::map<std::string, std::vector<double>> areas_of;
  const auto areas = [&](const std::string& preset) -> const std::vector<double>& {
    auto found = areas_of.find(preset);
    if (found == areas_of.end()) {
      found =
          areas_of.emplace(preset, equal_length_areas(shape_of(preset), settings.sections)).first;
    }
    return found->second;
  };

  // Durations.
  std::vector<double> durations;
  for (std::size_t i = 0; i < phonemes.size(); ++i) {
    const PhonemeEntry& entry = entries[i];
    const ClassTiming& t = table.timing(entry.kind);
    double ms = 0.0;
    switch (entry.kind) {
      case PhonemeClass::vowel:
        ms = vowel_ms;
        break;
      case PhonemeClass::stop:
      case PhonemeClass::affricate:
        // Aspiration is left out of a stop's own time, because it is taken from the sound that
        // follows.
        ms = t.closure_ms + t.release_ms;
        break;
      default:
        ms = t.duration_ms;
    }
    if (is_vocalic(entry.kind) && phonemes[i].stress >= 1) ms *= intonation.stress_lengthen;
    if (is_vocalic(entry.kind) && phonemes[i].stress == 0) ms *= intonation.unstressed_shorten;
    ms /= settings.tempo;
    // A duration written in the text wins as it stands, untouched by stress and tempo. Otherwise a
    // vowel of 160 ms, lengthened by 1.2 at tempo 2, lasts 160 * 1.2 / 2 = 96 ms.
    durations.push_back(phonemes[i].duration_ms.value_or(std::max(ms, shortest_phoneme_ms)));
  }
  // The longest call of the synthesis, refused here in the words of the
  // text, before a score too long for it is built.
  const double spoken_ms = std::accumulate(durations.begin(), durations.end(), 0.0);
  // The message takes hours: 7.2e6 ms is passed as 2.
  if (spoken_ms > longest_call_ms) throw SpeechError(messages::text_too_long(spoken_ms / 3.6e6));

  // The vowel context of each consonant: its vocalic neighbours, not across
  // a pause.
  const auto first_target = [&](std::size_t i) { return entries[i].targets.front(); };
  const auto last_target = [&](std::size_t i) { return entries[i].targets.back(); };
  // Other consonants are stepped over, so every member of a cluster gets the same context. The
  // nearer end of a diphthong counts: its last target before the consonant, its first target after
  // it. With one neighbour its areas are used unmixed, and with none those of the context vowel.
  const auto context = [&](std::size_t i) {
    std::optional<std::string> before;
    std::optional<std::string> after;
    for (std::size_t j = i; j-- > 0;) {
      if (entries[j].kind == PhonemeClass::pause) break;
      if (is_vocalic(entries[j].kind)) {
        before = last_target(j);
        break;
      }
    }
    for (std::size_t j = i + 1; j < entries.size(); ++j) {
      if (entries[j].kind == PhonemeClass::pause) break;
      if (is_vocalic(entries[j].kind)) {
        after = first_target(j);
        break;
      }
    }
    if (before && after) return mixed(areas(*before), areas(*after), anticipation);
    if (before || after) return areas(before ? *before : *after);
    return areas(table.context_vowel());
  };

  std::vector<Held<Shape>> shape_pieces;
  std::vector<Held<double>> slow_pieces;
  std::vector<Held<double>> pulse_pieces;
  const auto add_shape = [&](double start, double end, std::vector<double> a, int offset,
                             double transition) {
    shape_pieces.push_back({start, end, Shape{std::move(a), offset}, transition});
  };
  // The open glottis of a voiceless stop reaches into the sound after it.
  double aspiration_until = 0.0;
  // Adds the piece to both glottal tracks. If a voiceless stop came just before, its open glottis
  // is extended first: with aspiration until 150 ms and a sound from 100 to 160 ms, the limit is
  // 100 + 0.6 * 60 = 136, so the new piece starts at 136. The shape of that sound still starts at
  // 100.
  const auto add_glottis = [&](double start, double end, Glottis g) {
    if (aspiration_until > start && !slow_pieces.empty()) {
      const double moved =
          std::min(aspiration_until, start + largest_aspiration_share * (end - start));
      slow_pieces.back().end = moved;
      pulse_pieces.back().end = moved;
      start = moved;
    }
    // Cleared after each piece, so aspiration reaches into the next one only. A stop that opens
    // its own must therefore set the value after its call.
    aspiration_until = 0.0;
    slow_pieces.push_back({start, end, g.slow, glottis.gesture_ms});
    pulse_pieces.push_back({start, end, g.pulse, glottis.gesture_ms});
  };
  std::vector<Held<double>> port_pieces;
  const VelumGestures& velum = table.velum();
  const Glottis voiced{voice.slow_area_cm2, voice.pulse_area_cm2};
  const Glottis voiceless{glottis.open_cm2, 0.0};
  const Glottis closed_voiced{voice.slow_area_cm2,
                              voice.pulse_area_cm2 * glottis.closure_pulse_factor};

  std::vector<double> stressed_vowel_times;  // start, end of primary-stressed vowels
  double t = 0.0;
  for (std::size_t i = 0; i < phonemes.size(); ++i) {
    const PhonemeEntry& entry = entries[i];
    const ClassTiming& timing = table.timing(entry.kind);
    const double d = durations[i];
    const double end = t + d;
    double transition = timing.transition_ms / settings.tempo;
    // A transition from the settings is used as given, while the table's is divided by the tempo.
    if (is_vocalic(entry.kind) && settings.transition_ms) transition = *settings.transition_ms;
    switch (entry.kind) {
      case PhonemeClass::vowel:
        add_shape(t, end, areas(entry.targets.front()), -1, transition);
        add_glottis(t, end, voiced);
        if (phonemes[i].stress == 1)
          stressed_vowel_times.insert(stressed_vowel_times.end(), {t, end});
        break;
      case PhonemeClass::diphthong: {
        const double glide = t + diphthong_onset_share * d;
        add_shape(t, glide, areas(entry.targets[0]), -1, transition);
        // The requested change is as long as twice the second part, but half_transition caps it by
        // the shorter part. A diphthong of 200 ms holds its first target to 80 ms; the half change
        // is min(120, 0.45 * 80) = 36, so the tract moves from 44 to 116 ms.
        add_shape(glide, end, areas(entry.targets[1]), -1, 2.0 * (end - glide));
        add_glottis(t, end, voiced);
        if (phonemes[i].stress == 1)
          stressed_vowel_times.insert(stressed_vowel_times.end(), {t, end});
        break;
      }
      case PhonemeClass::stop: {
        // Stops, affricates and nasals must have a constriction in their entry, since it is read
        // without a test.
        const Constriction& c = *entry.constriction;
        // Closure, release and aspiration stretch alike. With 80 ms of closure and 20 ms of
        // release in the table, a stop of 50 ms has a scale of 0.5 and closes for 40 ms; if
        // voiced, its full pulses start at 40 - 0.25 * 40 = 30 ms.
        const double scale = d / (timing.closure_ms + timing.release_ms);
        const double closure_end = t + scale * timing.closure_ms;
        const std::vector<double> around = context(i);
        add_shape(t, closure_end, constricted(around, c, c.area_cm2, dx, settings.speaker_size),
                  c.noise_offset, transition);
        add_shape(closure_end, end,
                  constricted(around, c, timing.release_area_cm2, dx, settings.speaker_size),
                  c.noise_offset, stop_release_transition_ms);
        if (entry.voiced) {
          // Full voicing returns before the release, so that the vowel
          // starts voiced.
          const double full_voicing = closure_end - voicing_lead_share * (closure_end - t);
          add_glottis(t, full_voicing, closed_voiced);
          add_glottis(full_voicing, end, voiced);
        } else {
          add_glottis(t, end, {glottis.aspiration_cm2, 0.0});
          // Counted from the end of the stop. If no sound follows, the value has no effect.
          aspiration_until = end + scale * timing.aspiration_ms;
        }
        break;
      }
      case PhonemeClass::affricate: {
        const Constriction& c = *entry.constriction;
        const double closure_end =
            t + d * timing.closure_ms / (timing.closure_ms + timing.release_ms);
        const std::vector<double> around = context(i);
        // An affricate closes completely, so the area in its constriction is that of the frication
        // channel and is used for the second piece. For a stop the same field is the area of the
        // closure.
        add_shape(t, closure_end, constricted(around, c, 0.0, dx, settings.speaker_size),
                  c.noise_offset, transition);
        add_shape(closure_end, end, constricted(around, c, c.area_cm2, dx, settings.speaker_size),
                  c.noise_offset, affricate_release_ms);
        if (entry.voiced) {
          add_glottis(t, closure_end, closed_voiced);
          add_glottis(closure_end, end,
                      {voice.slow_area_cm2 + glottis.voiced_frication_cm2, voice.pulse_area_cm2});
        } else {
          add_glottis(t, end, voiceless);
        }
        break;
      }
      case PhonemeClass::fricative:
      case PhonemeClass::approximant: {
        const std::vector<double> around = context(i);
        // A sound without a constriction takes the shape of its context unchanged, so only its
        // glottis sets it apart from the vowels around it.
        if (entry.constriction) {
          const Constriction& c = *entry.constriction;
          add_shape(t, end, constricted(around, c, c.area_cm2, dx, settings.speaker_size),
                    c.noise_offset, transition);
        } else {
          add_shape(t, end, around, -1, transition);
        }
        if (!entry.voiced) {
          add_glottis(t, end, voiceless);
        } else if (entry.kind == PhonemeClass::fricative) {
          // The added slow area holds the glottis wider for the airflow of the frication, while
          // the pulses keep their full strength.
          add_glottis(t, end,
                      {voice.slow_area_cm2 + glottis.voiced_frication_cm2, voice.pulse_area_cm2});
        } else {
          add_glottis(t, end, voiced);
        }
        break;
      }
      case PhonemeClass::nasal: {
        // The mouth closes as for a stop while the voice goes on through
        // the nose. The closure lies in front of the velopharyngeal port:
        // the tract behind it, the nose's way to the glottis, keeps its
        // shape.
        const Constriction& c = *entry.constriction;
        const std::vector<double> around = context(i);
        std::vector<double> closed = constricted(around, c, c.area_cm2, dx, settings.speaker_size);
        const auto behind_port =
            static_cast<std::ptrdiff_t>(synthesis::nasal_coupling_sections(settings.sections));
        // The sections behind the port are copied back after the narrowing, which undoes any part
        // of the taper that reached them.
        std::copy(around.begin(), around.begin() + behind_port, closed.begin());
        add_shape(t, end, closed, -1, transition);
        add_glottis(t, end, voiced);
        break;
      }
      case PhonemeClass::pause:
        // The tract rests in the shape of the vowels on either side, as context looks outward from
        // the pause itself, while both glottal areas go to 0.
        add_shape(t, end, context(i), -1, transition);
        add_glottis(t, end, {0.0, 0.0});
        break;
    }
    double port = 0.0;
    if (entry.kind == PhonemeClass::nasal) port = velum.nasal_cm2;
    if (phonemes[i].nasalised) port = velum.nasalised_vowel_cm2;
    // Exactly one port piece per phoneme, unlike the other lists, where a stop may add two.
    // widen_nasal_port needs this to match pieces with entries.
    port_pieces.push_back({t, end, port * tract_area_scale, velum.movement_ms});
    t = end;
  }
  const double total_ms = t;

  Score score;
  score.nss = settings.sections;
  score.dx = dx;
  score.area_functions = area_columns(shape_pieces);
  score.TAg0 = voicing_track(slow_pieces, glottis.onset_ms);
  score.TAgP = voicing_track(pulse_pieces, glottis.onset_ms);
  // The widening must come before the track is made, since port_track only reads the boundaries.
  widen_nasal_port(port_pieces, entries, velum);
  score.velum = port_track(port_pieces);

  if (!settings.f0.empty()) {
    const auto& f0 = settings.f0;
    // A given contour is held level from 0 to its first point and from its last point to the end
    // of the speech.
    if (f0.front().time_ms > 0.0) score.TF0.push_back({0.0, f0.front().hz, line_kind});
    for (const F0Breakpoint& b : f0) score.TF0.push_back({b.time_ms, b.hz, line_kind});
    if (f0.back().time_ms < total_ms) score.TF0.push_back({total_ms, f0.back().hz, line_kind});
  } else {
    // The baseline is a straight line over the whole text: from 120 to 80 Hz in 1000 ms it passes
    // 110 Hz at 250 ms.
    const auto declination = [&](double time) {
      return intonation.start_hz + (intonation.end_hz - intonation.start_hz) * time / total_ms;
    };
    score.TF0.push_back({0.0, intonation.start_hz, line_kind});
    // The list holds start and end in pairs. On the baseline above, a stressed vowel from 200 to
    // 300 ms with a raise of 1.2 gives 112 Hz at its start, 110 * 1.2 = 132 Hz in the middle and
    // 108 Hz at its end.
    for (std::size_t k = 0; k + 1 < stressed_vowel_times.size(); k += 2) {
      const double start = stressed_vowel_times[k];
      const double end = stressed_vowel_times[k + 1];
      const double middle = 0.5 * (start + end);
      // Skipped when the vowel begins at 0 or right after another stressed one, where a point at
      // that time exists already. The test on the end does the same for the closing point at
      // total_ms.
      if (start > score.TF0.back().time_ms)
        score.TF0.push_back({start, declination(start), half_cosine_kind});
      score.TF0.push_back(
          {middle, declination(middle) * intonation.stress_raise, half_cosine_kind});
      if (end < total_ms) score.TF0.push_back({end, declination(end), half_cosine_kind});
    }
    score.TF0.push_back({total_ms, intonation.end_hz, line_kind});
  }
  return score;
}

// What a Speaker keeps between calls. The shapes fill up as texts are scored, keyed by preset
// name, so a vowel is analysed once per Speaker.
struct Speaker::State {
  PresetTable presets;
  PhonemeTable table;
  analysis::Analysis analysis;
  std::map<std::string, VowelShape> shapes;
};

Speaker::Speaker(const std::vector<std::filesystem::path>& data_folders)
    : state_(std::make_unique<State>(State{PresetTable::load(data_folders),
                                           PhonemeTable::load(data_folders),
                                           analysis::Analysis(data_folders),
                                           {}})) {}

// Defined here because destroying the unique_ptr needs the complete State, which exists only in
// this source file.
Speaker::~Speaker() = default;

const PhonemeTable& Speaker::phonemes() const { return state_->table; }

Score Speaker::score(std::string_view text, const SpeechSettings& settings, TextSink& trace,
                     TextSink& process_output) {
  const std::vector<SpokenPhoneme> phonemes =
      read_phonemes(text, state_->table, state_->presets.names());
  // All shapes must be in place before the score is built. The settings are checked only after
  // this loop, so a bad setting is reported after any new analyses have run.
  for (const std::string& name : presets_needed(phonemes, state_->table)) {
    if (state_->shapes.contains(name)) continue;
    analysis::AnalysisInput input;
    std::copy(analysis::default_tractcfg.begin(), analysis::default_tractcfg.end(),
              input.tractcfg.begin());
    std::copy(analysis::default_phycons.begin(), analysis::default_phycons.end(),
              input.phycons.begin());
    // The analyses differ in this field alone; the other inputs are the defaults for every preset.
    input.p3cfg = state_->presets.find(name);
    // The right side is evaluated before the map is touched, so an analysis that throws leaves no
    // empty shape behind to be taken for a finished one.
    state_->shapes[name] =
        analysis::analyse_shape(state_->analysis, input, trace, process_output).area_function;
  }
  return build_speech_score(phonemes, state_->table, state_->shapes, settings);
}

Score Speaker::score(std::string_view text, const SpeechSettings& settings) {
  NullSink trace;
  NullSink process_output;
  return score(text, settings, trace, process_output);
}

}  // namespace tractus::utterance
