// The copy of a recording: our own speech copied comes back with its
// formants and near the articulation that made it; the speaker is found;
// the score has the recording's length, voicing and noise; refusals,
// warnings, progress and cancellation.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "copy_fixture.hpp"
#include "tractus/copy.hpp"
#include "tractus/presets.hpp"
#include "tractus/utterance.hpp"

namespace tractus::copy {
namespace {

using recording::FrameLabel;
using test::data_folders;
using test::recording_rate;
using test::sound_of;
using test::spoken;

// A sentence with vowels front and back, open and close, glides, voiceless
// consonants and a pause.
constexpr const char* sentence = "HH AW1 AA1 R Y UW1 _ T AH0 D EY1";

// Takes its own copy because sorting reorders it. An even count gives the upper of the two middle
// values: 1, 2, 3, 4 gives 3. No values give NaN, and since NaN is less than nothing, an EXPECT_LT
// on the median fails when there was nothing to measure.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? std::nan("") : values[values.size() / 2];
}

CopySettings one_thread(SpeakerChoice speaker = SpeakerChoice::automatic) {
  CopySettings settings;
  settings.speaker = speaker;
  settings.threads = 1;
  return settings;
}

// The copy of the sentence, once for the tests that only read it.
const CopyResult& sentence_copy() {
  // Built at the first call and shared from then on, so whichever test asks first pays for the
  // copy. It is const because a change made by one test would reach the others.
  static const CopyResult copy =
      copy_recording(spoken(sentence), recording_rate, data_folders(), one_thread());
  return copy;
}

// A round trip: speech is copied, the copy's score is synthesised, and both sounds go through the
// same analysis. The comparison is therefore between measured formants, not between the fit's own
// figures.
TEST(RecordingCopy, OurSentenceComesBackWithItsFormants) {
  const std::vector<float> original = spoken(sentence);
  const CopyResult& copy = sentence_copy();
  EXPECT_EQ(copy.speaker, "male");
  EXPECT_GT(copy.size, 0.9);
  const recording::RecordingAnalysis before =
      recording::analyse_recording(original, recording_rate);
  // Left to itself the second analysis could settle on another formant ceiling, and the formants
  // found depend on it. Holding it at the first one's makes the two tracks comparable.
  recording::RecordingSettings same_ceiling;
  same_ceiling.formant_ceiling_hz = before.formant_ceiling_hz;
  const recording::RecordingAnalysis after = recording::analyse_recording(
      sound_of(copy.score, copy.model_folders), recording_rate, same_ceiling);
  // The two sounds may differ by one frame in length, which is why the loop below runs to the
  // shorter of them.
  ASSERT_NEAR(static_cast<double>(after.frames.size()), static_cast<double>(before.frames.size()),
              1.0);
  std::array<std::vector<double>, 3> misses;
  std::vector<double> f0_misses;
  for (std::size_t k = 0; k < std::min(before.frames.size(), after.frames.size()); ++k) {
    const recording::RecordingFrame& a = before.frames[k];
    const recording::RecordingFrame& b = after.frames[k];
    // F0 and formants are compared only where both sounds are voiced. A frame whose label differs
    // is passed over, so the count checked after the loop guards against a copy that lost most of
    // its voicing.
    if (a.label != FrameLabel::voiced || b.label != FrameLabel::voiced) continue;
    // Misses are relative: 102 Hz for 100 Hz is 0.02, just at the limit set below.
    f0_misses.push_back(std::abs(b.f0_hz / a.f0_hz - 1.0));
    for (int i = 0; i < 3; ++i) {
      if (std::isfinite(a.formants_hz[i]) && std::isfinite(b.formants_hz[i])) {
        misses[i].push_back(std::abs(b.formants_hz[i] / a.formants_hz[i] - 1.0));
      }
    }
  }
  ASSERT_GT(f0_misses.size(), 50U);
  EXPECT_LT(median(f0_misses), 0.02);
  for (int i = 0; i < 3; ++i) {
    EXPECT_LT(median(misses[i]), 0.05) << "F" << i + 1 << " over " << misses[i].size() << " frames";
  }
}

// The sound is built straight from the presets' area functions, so the articulation behind every
// vowel is known and the fitted parameters can be held against it.
TEST(RecordingCopy, HeldVowelsComeBackNearTheArticulationsThatMadeThem) {
  // Presets held 350 ms each, as `tractus say AA IY UW AE` speaks them: the
  // fitted parameters of each vowel's middle frames against the preset's.
  const std::vector<std::string> vowels{"AA", "IY", "UW", "AE"};
  const utterance::PresetTable presets = utterance::PresetTable::load({TRACTUS_SOURCE_DIR});
  analysis::Analysis analysis({TRACTUS_SOURCE_DIR});
  NullSink discard;
  std::vector<utterance::VowelShape> shapes;
  for (const std::string& vowel : vowels) {
    analysis::AnalysisInput input{analysis::default_tractcfg, analysis::default_phycons, {}};
    std::copy(presets.find(vowel).begin(), presets.find(vowel).end(), input.p3cfg.begin());
    shapes.push_back(analysis.analyse(input, discard, discard).area_function);
  }
  const utterance::Score score = utterance::build_utterance_score(shapes);
  // The speaker is named so that the fit uses the male model and no search for a speaker can shift
  // the parameters.
  const CopyResult copy = copy_recording(sound_of(score, data_folders()), recording_rate,
                                         data_folders(), one_thread(SpeakerChoice::male));
  // The inversion is not unique: the fit finds an articulation with the
  // vowel's formants, near the preset in some parameters and not in others.
  // Measured: AA 0.99, IY 0.34, UW 0.86, AE 1.50 standard deviations (the
  // track fit with its default, larger budgets gives the same).
  double total = 0.0;
  for (std::size_t v = 0; v < vowels.size(); ++v) {
    // The middle 150 ms of the vowel's 350.
    std::vector<double> distances;
    for (const CopyFrame& frame : copy.frames) {
      // Vowel 1 spans 0.35 to 0.70 s, so its middle is 0.525 s and frames from 0.45 to 0.60 s
      // count. The ends are left out because there the tract is moving to or from a neighbour.
      const double middle_s = (static_cast<double>(v) + 0.5) * 0.35;
      if (std::abs(frame.time_s - middle_s) > 0.075 || frame.label != FrameLabel::voiced) continue;
      double sum = 0.0;
      for (int j = 0; j < inversion::fitted_parameter_count; ++j) {
        const double d = frame.parameters[j] - presets.find(vowels[v])[j];
        sum += d * d;
      }
      distances.push_back(std::sqrt(sum / inversion::fitted_parameter_count));
    }
    // Frames are 10 ms apart, so the window holds about 15; more than 10 of them must be voiced
    // for the median to stand for the vowel.
    ASSERT_GT(distances.size(), 10U) << vowels[v];
    // The root mean square over the seven parameters, in standard
    // deviations.
    EXPECT_LT(median(distances), 1.75) << vowels[v];
    total += median(distances);
  }
  // The mean is held tighter than any one vowel: the measured values average about 0.92, so one
  // vowel may come near its own limit but not all four.
  EXPECT_LT(total / static_cast<double>(vowels.size()), 1.2);
}

TEST(RecordingCopy, TheScoreLastsAsLongAsTheRecordingAndFollowsItsLabels) {
  const CopyResult& copy = sentence_copy();
  const std::vector<float> original = spoken(sentence);
  const double duration_ms = 1000.0 * static_cast<double>(original.size()) / recording_rate;
  // The glottal tracks hold a breakpoint at 0 and one at the recording's end beside those of the
  // frames, so the score lasts to the last sample, not just to the last frame's centre.
  EXPECT_DOUBLE_EQ(copy.score.TAgP.back().time_ms, duration_ms);
  EXPECT_DOUBLE_EQ(copy.score.TAg0.front().time_ms, 0.0);
  ASSERT_EQ(copy.score.area_functions.size(), copy.frames.size());
  EXPECT_EQ(copy.score.nss, 17);
  // A voice tracked more than an octave above the median is spoken as noise.
  std::vector<double> voiced_f0;
  for (const CopyFrame& frame : copy.frames) {
    if (frame.label == FrameLabel::voiced) voiced_f0.push_back(frame.f0_hz);
  }
  // With a median of 120 Hz, a frame above 240 Hz is exempt from the check for pulses below.
  const double highest_f0 = 2.0 * median(voiced_f0);
  std::map<FrameLabel, int> seen;
  for (std::size_t k = 0; k < copy.frames.size(); ++k) {
    const CopyFrame& frame = copy.frames[k];
    ++seen[frame.label];
    EXPECT_DOUBLE_EQ(copy.score.area_functions[k].time_ms, 1000.0 * frame.time_s);
    // The track's first breakpoint comes before the first frame, so frame k is at index k + 1. The
    // area functions have no such extra column and use k itself.
    EXPECT_EQ(copy.score.TAgP[k + 1].value, frame.pulse_area_cm2);
    // The glottis moves over three frames: a frame between two of its own
    // label has that label's glottis.
    const bool inside = k > 0 && k + 1 < copy.frames.size() &&
                        copy.frames[k - 1].label == frame.label &&
                        copy.frames[k + 1].label == frame.label;
    // No neighbours are asked of a voiced frame: at the edge of a run its pulses are smaller but
    // still above zero.
    if (frame.label == FrameLabel::voiced && frame.f0_hz <= highest_f0) {
      EXPECT_GT(frame.pulse_area_cm2, 0.0);
    } else if (frame.label != FrameLabel::voiced && inside) {
      EXPECT_EQ(frame.pulse_area_cm2, 0.0);
      // Both labels are without pulses but differ in the slow area: the glottis stands open for a
      // noise and is shut in silence.
      EXPECT_EQ(frame.slow_area_cm2 > 0.0, frame.label == FrameLabel::unvoiced);
    }
    // Voiced frames without a copied F1 hold NaN and are skipped. The limit of 15% applies to each
    // single frame, so it is wider than the 5% asked of the medians above.
    if (frame.label == FrameLabel::voiced && std::isfinite(frame.copy_formants_hz[0])) {
      EXPECT_NEAR(frame.copy_formants_hz[0] / frame.recording_formants_hz[0], 1.0, 0.15);
    }
  }
  // These counts make sure that the checks in the loop met all three labels; without them a copy
  // with no silence would pass unnoticed.
  EXPECT_GT(seen[FrameLabel::voiced], 50);
  EXPECT_GT(seen[FrameLabel::unvoiced], 3);
  EXPECT_GT(seen[FrameLabel::silence], 3);
}

// The speaker is left to the automatic choice, so the name and the size must both be found from
// the sound.
TEST(RecordingCopy, FindsTheSpeakerOfAHighVoice) {
  for (const char* speaker : {"female", "child"}) {
    const CopyResult copy = copy_recording(spoken("AY1 W UH1 D", speaker), recording_rate,
                                           data_folders(), one_thread());
    EXPECT_EQ(copy.speaker, speaker);
    EXPECT_LT(copy.size, 0.95) << speaker;
  }
}

// The speech is the male voice's, which the automatic choice would not give to the child. The
// child's size of 0.72 must come back unchanged, both as the speaker's size and as that of the
// model used.
TEST(RecordingCopy, ANamedSpeakerIsUsedAsItIs) {
  const CopyResult copy = copy_recording(spoken("AY1 W UH1 D"), recording_rate, data_folders(),
                                         one_thread(SpeakerChoice::child));
  EXPECT_EQ(copy.speaker, "child");
  EXPECT_DOUBLE_EQ(copy.size, 0.72);
  EXPECT_DOUBLE_EQ(copy.model_size, 0.72);
}

TEST(RecordingCopy, ReportsItsStagesInOrderAndAThrowingCallbackEndsTheCall) {
  const std::vector<float> recording = spoken("AY1 W UH1 D");
  std::vector<CopyProgress> reports;
  const CopyResult copy = copy_recording(recording, recording_rate, data_folders(), one_thread(),
                                         [&](const CopyProgress& p) { reports.push_back(p); });
  ASSERT_FALSE(reports.empty());
  // Stages may repeat from one report to the next but never go back.
  for (std::size_t i = 1; i < reports.size(); ++i) {
    EXPECT_LE(static_cast<int>(reports[i - 1].stage), static_cast<int>(reports[i].stage));
  }
  for (const CopyStage stage :
       {CopyStage::analysis, CopyStage::speaker, CopyStage::fit, CopyStage::score}) {
    // Searching from the end finds each stage's last report, which must show all its steps done,
    // so that a progress bar reaches its end in every stage.
    const auto last = std::find_if(reports.rbegin(), reports.rend(),
                                   [&](const CopyProgress& p) { return p.stage == stage; });
    ASSERT_NE(last, reports.rend()) << static_cast<int>(stage);
    EXPECT_EQ(last->steps_done, last->total_steps) << static_cast<int>(stage);
  }
  // Not derived from std::exception, so the test also shows that the callback's exception passes
  // through with its type kept, not caught and wrapped on the way.
  struct Interrupted {};
  EXPECT_THROW((void)copy_recording(recording, recording_rate, data_folders(), one_thread(),
                                    [](const CopyProgress& p) {
                                      if (p.stage == CopyStage::fit && p.steps_done == 3) {
                                        throw Interrupted{};
                                      }
                                    }),
               Interrupted);
  // Nothing is left behind: the same copy again, and with more threads.
  CopySettings threads = one_thread();
  threads.threads = 4;
  // The interrupted call must not disturb this one, and the score must not depend on how many
  // threads shared the work.
  EXPECT_EQ(copy_recording(recording, recording_rate, data_folders(), threads).score, copy.score);
}

TEST(RecordingCopy, RefusesWhatItCannotCopyAndTheNextCallStillWorks) {
  const std::vector<float> good = spoken("AY1 W UH1 D");
  // The reference for the copy repeated after every refusal below.
  const utterance::Score expected =
      copy_recording(good, recording_rate, data_folders(), one_thread()).score;
  // Gives the reason of a refusal, or an empty string when the call succeeds, which then differs
  // from every expected reason. Exceptions of other types are not caught and fail the test.
  const auto refusal_of = [](const std::vector<float>& samples, int rate,
                             const CopySettings& settings) -> std::string {
    try {
      (void)copy_recording(samples, rate, data_folders(), settings);
    } catch (const std::invalid_argument& refused) {
      return refused.what();
    }
    return "";
  };
  CopySettings no_sections = one_thread();
  no_sections.sections = 0;
  // A noise of no period has nothing voiced to fit.
  std::vector<float> hiss(8000);
  // A fixed start makes the noise the same in every run. The unsigned product wraps at 2^32, and
  // dividing by 2^32 and subtracting a half brings the samples to about -0.1..0.1.
  std::uint32_t state = 7;
  for (float& value : hiss) {
    state = state * 1664525u + 1013904223u;
    value = 0.2f * (static_cast<float>(state) / 4294967296.0f - 0.5f);
  }
  // Each case breaks one rule: 400 samples at 16 kHz last 0.025 s, half the least length, and the
  // zeros are long enough to be refused for silence alone.
  const struct {
    std::vector<float> samples;
    int rate;
    CopySettings settings;
    std::string reason;
  } cases[] = {
      {good, 4000, one_thread(),
       "the recording's rate must be within 8000..96000 Hz, it is 4000 Hz"},
      {std::vector<float>(400, 0.1f), recording_rate, one_thread(),
       "the recording must last at least 0.05 s, it lasts 0.025 s"},
      {std::vector<float>(16000, 0.0f), recording_rate, one_thread(),
       "the recording holds only silence: its loudest frame is at -100 dB, below 20 dB (full "
       "scale is 94 dB)"},
      {good, recording_rate, no_sections, "the score's sections must be within 1..40, they are 0"},
      {hiss, recording_rate, one_thread(),
       "the recording has no voiced frame with F1-F3 to fit the articulation to"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(refusal_of(c.samples, c.rate, c.settings), c.reason);
    EXPECT_EQ(copy_recording(good, recording_rate, data_folders(), one_thread()).score, expected);
  }
}

TEST(RecordingCopy, RefusesAnAnalysisWhoseFramesDoNotRiseWithinTheRecording) {
  recording::RecordingAnalysis analysis =
      recording::analyse_recording(spoken("AY1 W UH1 D"), recording_rate);
  // Each copy breaks one half of the rule: here two neighbouring frames trade places, so time runs
  // backwards once.
  recording::RecordingAnalysis swapped = analysis;
  std::swap(swapped.frames[3], swapped.frames[4]);
  recording::RecordingAnalysis beyond = analysis;
  // The recording now ends exactly at the last frame's time, which already counts as outside it.
  beyond.duration_s = analysis.frames.back().time_s;
  for (const recording::RecordingAnalysis& bad : {swapped, beyond}) {
    // The inner catch checks the message and throws on, so that the outer macro still sees the
    // exception and can check its type.
    EXPECT_THROW(
        {
          try {
            (void)copy_recording(bad, data_folders(), one_thread());
          } catch (const CopyError& error) {
            EXPECT_STREQ(error.what(),
                         "the analysis' frames must rise in time and lie within the recording");
            throw;
          }
        },
        CopyError);
  }
}

TEST(RecordingCopy, AClippedRecordingIsCopiedWithAWarning) {
  std::vector<float> loud = spoken("AY1 W UH1 D");
  // The peak of 0.9 would become 2.7, so samples beyond a third of full scale are flattened at 1
  // or -1.
  for (float& value : loud) value = std::clamp(3.0f * value, -1.0f, 1.0f);
  const CopyResult copy = copy_recording(loud, recording_rate, data_folders(), one_thread());
  // Asserted, not expected, because front() on an empty list is undefined.
  ASSERT_FALSE(copy.warnings.empty());
  EXPECT_NE(copy.warnings.front().find("clipped"), std::string::npos);
  EXPECT_FALSE(copy.score.area_functions.empty());
}

TEST(RecordingCopy, FindsTheModelsOfEverySizeByRisingSize) {
  const std::vector<inversion::SizedModel> models = find_size_models(data_folders());
  // The size models exist only where the tool's build wrote them, so their absence skips the test
  // instead of failing it.
  if (models.empty()) GTEST_SKIP() << "the build wrote no models of every size";
  EXPECT_EQ(models.size(), 15U);
  EXPECT_DOUBLE_EQ(models.front().size, 0.72);
  EXPECT_DOUBLE_EQ(models.back().size, 1.0);
  EXPECT_TRUE(std::is_sorted(models.begin(), models.end(),
                             [](const auto& a, const auto& b) { return a.size < b.size; }));
  // The source tree alone holds none, and that gives an empty list, not an error.
  EXPECT_TRUE(find_size_models({TRACTUS_SOURCE_DIR}).empty());
}

TEST(RecordingCopy, ASizeModelsSpeakerFileThatIsNoRegularFileIsRefusedNotPassedOver) {
  // The process id keeps test runs at the same time out of each other's folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tractus-sizes-" + std::to_string(getpid()));
  const std::filesystem::path model = folder / "data" / "sizes" / "size_0.90" / "data";
  std::filesystem::create_directories(model);
  // Opening a FIFO to read normally waits until someone opens it to write, and nobody does here. A
  // plain open would hang the test, so the kind of file has to be noticed without waiting on it.
  ASSERT_EQ(mkfifo((model / "speaker.json").c_str(), 0600), 0);
  try {
    (void)find_size_models({folder});
    // Reached only when the call returns, which would mean that the odd file was skipped or read.
    ADD_FAILURE() << "a FIFO was read as a speaker file";
  } catch (const utterance::SpeakerFileError& refused) {
    EXPECT_NE(std::string(refused.what()).find("not a regular file but a FIFO"), std::string::npos)
        << refused.what();
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tractus::copy
