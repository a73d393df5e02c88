#include <algorithm>

#include "gesture_tracks.hpp"
#include "speech_stages.hpp"

namespace tractus::utterance {

namespace {

// The velum lowers ahead of a nasal consonant and rises after it, so that
// the port is open over the whole oral closure and nasalises the vowels
// beside it a little; a neighbour gives at most half its time.
void widen_nasal_port(std::vector<Held<double>>& pieces, const std::vector<PhonemeEntry>& entries,
                      const VelumGestures& velum) {
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (entries[i].kind != PhonemeClass::nasal) continue;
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

// The port area over time: closed unless a piece opens it, then moving
// between pieces along half cosines. Empty when no piece opens the port,
// so an oral utterance has no velum track.
std::vector<Breakpoint> port_track(const std::vector<Held<double>>& pieces) {
  if (std::none_of(pieces.begin(), pieces.end(), [](const Held<double>& p) { return p.value > 0; }))
    return {};
  std::vector<Breakpoint> track{{0.0, pieces.front().value, line_kind}};
  add_transitions(pieces, track);
  track.push_back({pieces.back().end, pieces.back().value, line_kind});
  return track;
}

}  // namespace

std::vector<Breakpoint> velum_track(const std::vector<SpokenPhoneme>& phonemes,
                                    const std::vector<PhonemeEntry>& entries,
                                    const std::vector<double>& starts,
                                    const std::vector<double>& ends, const VelumGestures& velum,
                                    double tract_area_scale) {
  std::vector<Held<double>> pieces;
  for (std::size_t i = 0; i < phonemes.size(); ++i) {
    double port = 0.0;
    if (entries[i].kind == PhonemeClass::nasal) port = velum.nasal_cm2;
    if (phonemes[i].nasalised) port = velum.nasalised_vowel_cm2;
    pieces.push_back({starts[i], ends[i], port * tract_area_scale, velum.movement_ms});
  }
  widen_nasal_port(pieces, entries, velum);
  return port_track(pieces);
}

}  // namespace tractus::utterance
