// A speaker played live: the speech layer's scores fed through the live
// synthesiser give their signal; a fast sweep of a slider makes no click;
// voicing starts and stops the sound; refused changes change nothing.
#include "tractus/live_speaker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "score_feeder.hpp"
#include "tractus/presets.hpp"
#include "tractus/score.hpp"
#include "tractus/speakers.hpp"
#include "tractus/speech.hpp"
#include "tractus/text_sink.hpp"

namespace tractus::utterance {
namespace {

namespace fs = std::filesystem;
using synthesis::Transition;

const std::vector<fs::path>& source_folders() {
  static const std::vector<fs::path> folders{fs::path(TRACTUS_SOURCE_DIR)};
  return folders;
}

// What a live speaker is made of, read once per speaker.
struct SpeakerParts {
  explicit SpeakerParts(const std::string& name)
      : model(find_speaker(name, source_folders())),
        data(model.data_folders, analysis::default_tractcfg, sink),
        nasal(load_nasal_tract(model.data_folders)),
        presets(PresetTable::load(model.data_folders)),
        table(PhonemeTable::load(source_folders())) {}

  [[nodiscard]] LiveSpeaker speaker(const std::string& preset, int rate_hz = 44100) const {
    return LiveSpeaker(model, data, nasal, table, presets.find(preset), "modal", {rate_hz, 17});
  }

  NullSink sink;
  SpeakerModel model;
  analysis::AnalysisData data;
  std::vector<TubeSection> nasal;
  PresetTable presets;
  PhonemeTable table;
};

const SpeakerParts& male() {
  static const SpeakerParts parts("male");
  return parts;
}

std::vector<float> rendered(LiveSpeaker& speaker, std::size_t count) {
  std::vector<float> samples(count);
  for (std::size_t start = 0; start < count; start += 128) {
    speaker.render(std::span(samples).subspan(start, std::min<std::size_t>(128, count - start)));
  }
  return samples;
}

// The largest change from one sample to the next.
float largest_jump(std::span<const float> samples) {
  float largest = 0.0f;
  for (std::size_t k = 1; k < samples.size(); ++k) {
    largest = std::max(largest, std::abs(samples[k] - samples[k - 1]));
  }
  return largest;
}

// Utterances of the speech layer, with a nasal, fricatives (which set noise
// offsets) and stops, through the live synthesiser in blocks of 128: every
// sample but the last is the score's (see ScoreThroughLive in the
// synthesis tests for the last).
TEST(LiveSpeaker, TheSpeechLayersScoresComeOutAsTheyAre) {
  Speaker speech(source_folders());
  for (const char* text : {"HH AH0 L OW1", "M AA1 S K", "SH IY1 N OW1 Z"}) {
    SpeechSettings settings;
    settings.sections = 17;
    const Score score = speech.score(text, settings);
    const ScoreMatrices matrices(score, load_nasal_tract(source_folders()));
    const synthesis::SynthesisInput input = matrices.input();
    synthesis::Synthesiser synthesiser;
    const std::vector<float> expected = synthesiser.synthesise(input);
    synthesis::LiveSynthesiser live(synthesis::testing::initial_live_settings(input));
    const std::vector<float> fed = synthesis::testing::feed_score(input, live, 128);
    ASSERT_EQ(fed.size(), expected.size()) << text;
    EXPECT_TRUE(std::equal(fed.begin(), fed.end() - 1, expected.begin())) << text;
  }
}

TEST(LiveSpeaker, VoicingStartsAndStopsTheSound) {
  LiveSpeaker speaker = male().speaker("AA");
  const std::vector<float> silent = rendered(speaker, 4410);
  speaker.set_voicing(true);
  const std::vector<float> sounding = rendered(speaker, 22050);
  const float jump = largest_jump(std::span(sounding).last(11025));
  EXPECT_LT(largest_jump(silent), 1e-3f * jump);
  speaker.set_voicing(false);
  (void)rendered(speaker, 8820);  // the onset's 40 ms, and the tract's ringing
  EXPECT_LT(largest_jump(rendered(speaker, 4410)), 1e-3f * jump);
}

// A slider dragged across its whole range and back in half a second, the
// page sending a change every animation frame (735 samples at 44100 Hz),
// each reached over one render quantum. Its largest sample-to-sample jump
// is within 1.5 times the largest of the vowels it passes held (the two
// ends and the middle), so the moves add no click.
TEST(LiveSpeaker, AFastSliderSweepMakesNoClick) {
  const std::size_t frame = 735;
  for (std::size_t parameter : {0u, 1u, 2u, 4u}) {
    const Preset start = male().presets.find("neutral");
    const auto shape_at = [&](double value) {
      Preset shape = start;
      shape[parameter] = value;
      return shape;
    };
    float held = 0.0f;
    for (const double value : {-3.0, 0.0, 3.0}) {
      LiveSpeaker speaker = male().speaker("neutral");
      ASSERT_FALSE(speaker.set_shape(shape_at(value), {0}));
      speaker.set_voicing(true);
      const std::vector<float> samples = rendered(speaker, 30000);
      held = std::max(held, largest_jump(std::span(samples).last(20000)));
    }
    LiveSpeaker speaker = male().speaker("neutral");
    ASSERT_FALSE(speaker.set_shape(shape_at(-3.0), {0}));
    speaker.set_voicing(true);
    (void)rendered(speaker, 10000);
    std::vector<float> sweep;
    for (int step = 0; step <= 30; ++step) {
      const double value = 3.0 - 6.0 * std::abs(step / 15.0 - 1.0);  // -3 .. 3 .. -3
      ASSERT_FALSE(speaker.set_shape(shape_at(value)));
      const std::vector<float> part = rendered(speaker, frame);
      sweep.insert(sweep.end(), part.begin(), part.end());
    }
    const float swept = largest_jump(sweep);
    EXPECT_LE(swept, 1.5f * held) << "P" << parameter + 1;
    std::printf("P%zu swept -3..3..-3 in %.2f s: largest jump %.4g, held vowels' %.4g (%.2fx)\n",
                parameter + 1, static_cast<double>(sweep.size()) / 44100.0,
                static_cast<double>(swept), static_cast<double>(held),
                static_cast<double>(swept / held));
  }
}

TEST(LiveSpeaker, RefusedChangesChangeNothing) {
  LiveSpeaker untouched = male().speaker("IY");
  LiveSpeaker refused = male().speaker("IY");
  untouched.set_voicing(true);
  refused.set_voicing(true);
  const std::vector<double> seven(7, 0.0);
  const std::vector<double> not_a_number{0, NAN, 0, 0, 0, 0, 0, 0};
  const std::vector<double> negative_port{0, 0, 0, 0, 0, 0, 0, -0.5};
  struct Refusal {
    std::function<std::optional<std::string>(LiveSpeaker&)> change;
    const char* reason;
  };
  const std::vector<Refusal> refusals{
      {[&](auto& s) { return s.set_shape(seven); }, "p3cfg needs 8 values, it has 7"},
      {[&](auto& s) { return s.set_shape(not_a_number); },
       "p3cfg must hold finite numbers; element 1 is nan"},
      {[&](auto& s) { return s.set_shape(negative_port); }, "at least 0"},
      {[](auto& s) { return s.set_voice("whispery"); }, "unknown voice 'whispery'"},
      {[](auto& s) { return s.set_f0(5.0); }, "F0 must be a number from 20 to 1000 Hz"},
      {[](auto& s) { return s.set_shape(male().presets.find("AA"), {-5}); },
       "a transition lasts 0 to 480000 samples"},
  };
  for (std::size_t i = 0; i < refusals.size(); ++i) {
    const std::string reason = refusals[i].change(refused).value_or("taken");
    EXPECT_NE(reason.find(refusals[i].reason), std::string::npos) << reason;
    EXPECT_EQ(rendered(refused, 1000), rendered(untouched, 1000)) << "case " << i;
  }
  // The next good changes are taken by both alike.
  for (LiveSpeaker* speaker : {&untouched, &refused}) {
    ASSERT_FALSE(speaker->set_shape(male().presets.find("UW")));
    ASSERT_FALSE(speaker->set_voice("breathy"));
    ASSERT_FALSE(speaker->set_f0(180.0));
  }
  EXPECT_EQ(rendered(refused, 4000), rendered(untouched, 4000));
}

// A speaker's voice quality is the table's scaled to its vocal folds, as
// its speech takes it.
TEST(LiveSpeaker, TheVoiceIsTheSpeakersAsItsSpeechHasIt) {
  const SpeakerParts child("child");
  const VoiceQuality modal = child.table.voice("modal");
  const VoiceQuality scaled = scaled_voice_quality(modal, child.model.voice.vocal_fold_length);
  EXPECT_DOUBLE_EQ(scaled.pulse_area_cm2, modal.pulse_area_cm2 * 0.25);
  LiveSpeaker speaker = child.speaker("AA", 48000);
  speaker.set_voicing(true);
  const std::vector<float> samples = rendered(speaker, 24000);
  EXPECT_EQ(speaker.synthesiser().rate_hz(), 48000);
  EXPECT_TRUE(
      std::all_of(samples.begin(), samples.end(), [](float v) { return std::isfinite(v); }));
  EXPECT_EQ(speaker.synthesiser().restarts(), 0u);
  // The shape analysed is the child's AA.
  analysis::AnalysisEvaluator evaluator(child.data);
  analysis::AnalysisResult aa;
  evaluator.evaluate(
      {analysis::default_tractcfg, analysis::default_phycons, child.presets.find("AA")}, aa);
  EXPECT_EQ(speaker.analysis().formant_freqs, aa.formant_freqs);
}

}  // namespace
}  // namespace tractus::utterance
