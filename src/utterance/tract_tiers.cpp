#include "tract_tiers.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "held_pieces.hpp"
#include "tract_shapes.hpp"

namespace tractus::utterance {

namespace {

// The tiers are sampled this often where they move, ms.
constexpr double sampling_ms = 2.5;
// A column is left out where the line between its neighbours passes within
// this of it, in cm^2 or as a share of the area, whichever is larger.
constexpr double tolerance_cm2 = 0.003;
constexpr double tolerance_share = 0.02;
// No vocal tract is wider than this: a constriction's limit above it
// narrows nothing.
constexpr double widest_cm2 = 12.0;
// An articulator starting from rest reaches most of its speed in about
// three times this, ms.
constexpr double acceleration_ms = 4.0;
// An articulator closes this many times faster than it opens: it aims at
// a target beyond the contact, and meets it still at speed.
constexpr double closing_speedup = 2.0;
// The lips, where a consonant that rounds them narrows the tract.
const Constriction lips{true, 0.0, 0.0, 1.0};
// 3.141592653589793: the pi of the half cosines.
constexpr double pi = 3.141592653589793;

// 0 at `from`, 1 at `to`, along a half cosine.
double rise(double t, double from, double to) {
  if (t <= from) return 0.0;
  if (t >= to) return 1.0;
  return 0.5 - 0.5 * std::cos(pi * (t - from) / (to - from));
}

double activation(const ConsonantGesture& g, double t) {
  return std::min(rise(t, g.approach_start, g.approach_end),
                  1.0 - rise(t, g.departure_start, g.departure_end));
}

// The speaker's rate of the gesture's articulator, cm^2/ms.
double rate_per_ms(const ConsonantGesture& g, double speaker_size) {
  return g.place.opening_rate_cm2_per_s * speaker_size * speaker_size * 0.001;
}

// The area the holds allow at t: the smallest of their limits, each held
// over its span and widening on either side as its articulator gathers
// speed: from rest to `rate` with the time constant of an articulator's
// acceleration, so that the flow through the opening, and the sound
// radiated from it, changes without a kink.
double constriction_limit(const ConsonantGesture& g, double rate, double t) {
  double limit = std::numeric_limits<double>::infinity();
  for (const ConstrictionHold& hold : g.holds) {
    const bool closing = t < hold.start_ms;
    const double distance = closing ? hold.start_ms - t : (t > hold.end_ms ? t - hold.end_ms : 0.0);
    const double travelled =
        distance - acceleration_ms * (1.0 - std::exp(-distance / acceleration_ms));
    limit = std::min(limit, hold.area_cm2 + (closing ? closing_speedup : 1.0) * rate * travelled);
  }
  return limit;
}

// The span over which a gesture changes the tract.
struct Span {
  double start = 0.0;
  double end = 0.0;
};

Span active_span(const ConsonantGesture& g, double rate) {
  Span span{g.approach_start, g.departure_end};
  if (g.body.empty() || !(g.body_weight > 0.0)) span = {g.departure_end, g.approach_start};
  for (const ConstrictionHold& hold : g.holds) {
    const double reach = (widest_cm2 - hold.area_cm2) / rate + acceleration_ms;
    span.start = std::min(span.start, hold.start_ms - reach);
    span.end = std::max(span.end, hold.end_ms + reach);
  }
  return span;
}

bool within(double t, const Span& span) { return t >= span.start && t <= span.end; }

// Whether the line from column a to column b passes within the tolerance
// of `column`, which lies `share` of the way from a to b.
bool near_line(const std::vector<double>& a, const std::vector<double>& b,
               const std::vector<double>& column, double share) {
  for (std::size_t j = 0; j < column.size(); ++j) {
    const double line = a[j] + share * (b[j] - a[j]);
    if (std::abs(line - column[j]) > std::max(tolerance_cm2, tolerance_share * column[j])) {
      return false;
    }
  }
  return true;
}

}  // namespace

TractTiers::TractTiers(std::vector<double> neutral, double dx, double speaker_size)
    : neutral_(std::move(neutral)), dx_(dx), speaker_size_(speaker_size) {}

void TractTiers::add_vowel(VowelTarget target) { vowels_.push_back(std::move(target)); }

void TractTiers::add_consonant(ConsonantGesture gesture) {
  consonants_.push_back(std::move(gesture));
}

std::vector<double> TractTiers::vowel_shape(double t) const {
  if (vowels_.empty()) return neutral_;
  if (t <= vowels_.front().hold_end) return vowels_.front().areas;
  for (std::size_t i = 1; i < vowels_.size(); ++i) {
    const VowelTarget& before = vowels_[i - 1];
    const VowelTarget& after = vowels_[i];
    if (t > after.hold_end) continue;
    if (t >= after.hold_start) return after.areas;
    return mixed(before.areas, after.areas, rise(t, before.hold_end, after.hold_start));
  }
  return vowels_.back().areas;
}

std::vector<double> TractTiers::shape(double t, int* noise_offset) const {
  std::vector<double> areas = vowel_shape(t);
  const std::vector<double> vowel = areas;
  // The postures first, then every constriction over them: a posture that
  // comes in later never opens a closure that is still held.
  std::vector<const ConsonantGesture*> active;
  for (const ConsonantGesture& g : consonants_) {
    if (!within(t, active_span(g, rate_per_ms(g, speaker_size_)))) continue;
    active.push_back(&g);
    const double weight = g.body.empty() ? 0.0 : g.body_weight * activation(g, t);
    if (!(weight > 0.0)) continue;
    for (std::size_t j = g.untouched_sections; j < areas.size(); ++j) {
      areas[j] = (1.0 - weight) * areas[j] + weight * g.body[j];
    }
  }
  double narrowest = std::numeric_limits<double>::infinity();
  int offset = -1;
  for (const ConsonantGesture* g : active) {
    if (g->holds.empty()) continue;
    const double limit = constriction_limit(*g, rate_per_ms(*g, speaker_size_), t);
    if (!(limit < widest_cm2)) continue;
    const std::vector<double> before = areas;
    areas = constricted(std::move(areas), g->place, limit, dx_, speaker_size_);
    if (g->rounding_cm2 > 0.0) {
      const double held = g->holds.front().area_cm2;
      areas =
          constricted(std::move(areas), lips, g->rounding_cm2 + (limit - held), dx_, speaker_size_);
    }
    const auto untouched =
        static_cast<std::ptrdiff_t>(std::min(g->untouched_sections, areas.size()));
    std::copy(before.begin(), before.begin() + untouched, areas.begin());
    // The gesture's noise source is the one that sounds while its
    // constriction is the narrowest that binds.
    if (areas != before && limit < narrowest) {
      narrowest = limit;
      offset = g->place.noise_offset;
    }
  }
  if (noise_offset != nullptr) *noise_offset = offset;
  return areas;
}

void TractTiers::place_tongue_body_gestures() {
  for (ConsonantGesture& g : consonants_) {
    Constriction& c = g.place;
    if (!(c.follows_to_cm > c.follows_from_cm) || g.holds.empty()) continue;
    // The tongue closes where the vowel it releases into holds it highest.
    const std::vector<double> vowel = vowel_shape(g.holds.back().end_ms);
    std::size_t narrowest = vowel.size();
    for (std::size_t j = 0; j < vowel.size(); ++j) {
      const double x = (static_cast<double>(j) + 0.5) * dx_;
      if (x < c.follows_from_cm * speaker_size_ || x > c.follows_to_cm * speaker_size_) continue;
      if (narrowest == vowel.size() || vowel[j] < vowel[narrowest]) narrowest = j;
    }
    if (narrowest == vowel.size()) continue;
    c.distance_cm = (static_cast<double>(narrowest) + 0.5) * dx_ / speaker_size_;
    c.follows_from_cm = 0.0;
    c.follows_to_cm = 0.0;
  }
}

std::vector<AreaBreakpoint> TractTiers::columns(double end_ms) {
  place_tongue_body_gestures();
  // The stretches in which the tiers move, and the times that must stay
  // columns: the edges of every stretch and the events inside them.
  std::vector<Span> moving;
  std::vector<double> events{0.0, end_ms};
  for (std::size_t i = 1; i < vowels_.size(); ++i) {
    moving.push_back({vowels_[i - 1].hold_end, vowels_[i].hold_start});
  }
  for (const ConsonantGesture& g : consonants_) {
    moving.push_back(active_span(g, rate_per_ms(g, speaker_size_)));
    events.insert(events.end(),
                  {g.approach_start, g.approach_end, g.departure_start, g.departure_end});
    for (const ConstrictionHold& hold : g.holds) {
      events.insert(events.end(), {hold.start_ms, hold.end_ms});
    }
  }
  std::vector<double> times;
  for (Span span : moving) {
    span.start = std::max(0.0, span.start);
    span.end = std::min(end_ms, span.end);
    if (!(span.end > span.start)) continue;
    events.insert(events.end(), {span.start, span.end});
    for (double t = span.start + sampling_ms; t < span.end; t += sampling_ms) times.push_back(t);
  }
  events.erase(std::remove_if(events.begin(), events.end(),
                              [&](double t) { return !(t >= 0.0 && t <= end_ms); }),
               events.end());
  std::sort(events.begin(), events.end());
  // A sampling time close to an event gives way to it, and events close to
  // each other are one: columns stay well apart on the synthesis' grid.
  const double near = 2.0 * shortest_half_transition_ms;
  const auto near_event = [&](double t) {
    const auto event = std::lower_bound(events.begin(), events.end(), t - near);
    return event != events.end() && *event < t + near;
  };
  times.erase(std::remove_if(times.begin(), times.end(), near_event), times.end());
  times.insert(times.end(), events.begin(), events.end());
  std::sort(times.begin(), times.end());
  times.erase(
      std::unique(times.begin(), times.end(), [&](double a, double b) { return b - a < near; }),
      times.end());

  std::vector<std::vector<double>> shapes;
  std::vector<int> offsets;
  std::vector<bool> kept;
  for (const double t : times) {
    int offset = -1;
    shapes.push_back(shape(t, &offset));
    offsets.push_back(offset);
    kept.push_back(near_event(t));
  }

  // Leave out every column the line between the columns kept around it
  // passes near: holds and straight openings become single lines.
  std::vector<std::size_t> chosen{0};
  std::size_t anchor = 0;
  for (std::size_t j = 1; j < times.size(); ++j) {
    bool fits = !kept[j] && j + 1 < times.size();
    for (std::size_t k = anchor + 1; fits && k <= j; ++k) {
      const double share = (times[k] - times[anchor]) / (times[j + 1] - times[anchor]);
      fits = near_line(shapes[anchor], shapes[j + 1], shapes[k], share);
    }
    if (!fits) {
      chosen.push_back(j);
      anchor = j;
    }
  }
  std::vector<AreaBreakpoint> columns;
  columns.reserve(chosen.size());
  for (const std::size_t j : chosen) {
    columns.push_back({times[j], line_kind, static_cast<double>(offsets[j]), shapes[j]});
  }
  // The first column sets the noise offset, so a score sounds alike on any
  // synthesiser.
  if (columns.front().noise_offset < 0) columns.front().noise_offset = 1;
  return columns;
}

}  // namespace tractus::utterance
