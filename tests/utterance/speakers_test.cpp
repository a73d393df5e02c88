// Speakers: a name chooses a data folder and the size and voice of its
// speaker file; unknown names, missing folders and malformed files are
// refused with the reason.
#include "tractus/speakers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "tractus/prosody.hpp"
#include "tractus/speech.hpp"

namespace tractus::utterance {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const fs::path source_dir(TRACTUS_SOURCE_DIR);

struct NamedSpeaker {
  const char* name;
  fs::path root;  // its folder below the source tree
  double size;
  double f0_start_hz;
  double vocal_fold_length;
};

// The sizes of the model generator's design; the voices near the mean
// speaking F0 of men, women and ten-year-olds; the glottal areas the male's
// times the fold length squared.
TEST(FindSpeaker, ResolvesEachNameToItsFolderSizeAndVoice) {
  const NamedSpeaker speakers[] = {
      {"male", source_dir, 1.0, 120, 1.0},
      {"female", source_dir / "data" / "speakers" / "female", 0.84, 210, 0.62},
      {"child", source_dir / "data" / "speakers" / "child", 0.72, 240, 0.5},
  };
  const Voice male_voice;
  for (const NamedSpeaker& expected : speakers) {
    SCOPED_TRACE(expected.name);
    // An empty first folder (the current one, which has no data/ here) must
    // not hide the source tree's speakers.
    const SpeakerModel speaker =
        find_speaker(expected.name, {fs::path("no_such_folder"), source_dir});
    EXPECT_EQ(speaker.name, expected.name);
    EXPECT_EQ(speaker.size, expected.size);
    EXPECT_EQ(speaker.voice.f0_start_hz, expected.f0_start_hz);
    EXPECT_NEAR(speaker.voice.f0_end_hz, expected.f0_start_hz * 5 / 6, 0.05);
    EXPECT_EQ(speaker.voice.vocal_fold_length, expected.vocal_fold_length);
    const double area_scale = expected.vocal_fold_length * expected.vocal_fold_length;
    EXPECT_NEAR(speaker.voice.pulse_area_cm2, male_voice.pulse_area_cm2 * area_scale, 1e-4);
    EXPECT_NEAR(speaker.voice.slow_area_cm2, male_voice.slow_area_cm2 * area_scale, 1e-4);
    if (expected.size == 1.0) {
      // The male keeps every folder, as without a speaker.
      EXPECT_EQ(speaker.data_folders, (std::vector<fs::path>{"no_such_folder", source_dir}));
    } else {
      EXPECT_EQ(speaker.data_folders, std::vector<fs::path>{expected.root});
    }
  }
}

// Every speaker speaks with the declination of its speaker file, as its
// text's prosody does; its size and fold length reach the speech, a
// contour stays.
TEST(UseSpeakerVoice, GivesTheSizeAndTheDeclinationOfTheSpeaker) {
  for (const char* name : {"male", "female", "child"}) {
    SCOPED_TRACE(name);
    const SpeakerModel speaker = find_speaker(name, {source_dir});
    SpeechSettings settings;
    settings.f0 = read_f0_contour("0:150,300:140");
    use_speaker_voice(speaker, settings);
    EXPECT_EQ(settings.speaker_size, speaker.size);
    EXPECT_EQ(settings.vocal_fold_length, speaker.voice.vocal_fold_length);
    EXPECT_EQ(settings.f0.size(), 2U);
    EXPECT_EQ(settings.f0_start_hz, speaker.voice.f0_start_hz);
    EXPECT_EQ(settings.f0_end_hz, speaker.voice.f0_end_hz);
    EXPECT_EQ(settings.f0_start_hz, prosody_settings_of(speaker).f0_start_hz);
    EXPECT_EQ(settings.f0_end_hz, prosody_settings_of(speaker).f0_end_hz);
  }
}

TEST(FindSpeaker, RefusesAnUnknownNameOrAMissingFolder) {
  try {
    (void)find_speaker("Female", {source_dir});
    FAIL() << "found";
  } catch (const UnknownSpeaker& error) {
    EXPECT_STREQ(error.what(), "unknown speaker 'Female'; known speakers: male, female, child");
  }
  fs::create_directories("speaker_test_empty/data");
  try {
    (void)find_speaker("child", {"speaker_test_empty"});
    FAIL() << "found";
  } catch (const SpeakerFileError& error) {
    EXPECT_STREQ(error.what(), "no data/speakers/child/data in speaker_test_empty");
  }
  // A data folder of one's own, without a speaker file, is the male's.
  const SpeakerModel own = find_speaker("male", {"speaker_test_empty"});
  EXPECT_EQ(own.size, 1.0);
  EXPECT_EQ(own.voice.f0_start_hz, Voice{}.f0_start_hz);
  fs::remove_all("speaker_test_empty");
}

TEST(ParseSpeaker, RefusesMalformedFiles) {
  const char* const malformed[] = {
      "[]",
      R"({"size": 0.8, "voice": {}})",
      R"({"name": "x", "size": 0.8})",
      R"({"name": "x", "size": "0.8", "voice": {"f0_start_hz": 200, "f0_end_hz": 180,
          "vocal_fold_length": 0.6, "slow_area_cm2": 0.03, "pulse_area_cm2": 0.1}})",
      R"({"name": "x", "size": 0, "voice": {"f0_start_hz": 200, "f0_end_hz": 180,
          "vocal_fold_length": 0.6, "slow_area_cm2": 0.03, "pulse_area_cm2": 0.1}})",
      R"({"name": "x", "size": 0.8, "voice": {"f0_start_hz": 200, "f0_end_hz": 1e400,
          "vocal_fold_length": 0.6, "slow_area_cm2": 0.03, "pulse_area_cm2": 0.1}})",
      R"({"name": "x", "size": 0.8, "voice": {"f0_start_hz": 200, "f0_end_hz": 180,
          "vocal_fold_length": 0.6, "slow_area_cm2": -0.03, "pulse_area_cm2": 0.1}})",
      R"({"name": "x", "size": 0.8, "voice": {"f0_start_hz": 200, "f0_end_hz": 180,
          "vocal_fold_length": 0.6, "slow_area_cm2": 0.03}})",
      R"({"name": "x", "size": 0.8, "voice": {"f0_start_hz": 200, "f0_end_hz": 180,
          "slow_area_cm2": 0.03, "pulse_area_cm2": 0.1}})",
      R"({"name": "x", "size": 0.8, "voice": {"f0_start_hz": 200, "f0_end_hz": 180,
          "vocal_fold_length": 0, "slow_area_cm2": 0.03, "pulse_area_cm2": 0.1}})",
  };
  for (const char* text : malformed) {
    SCOPED_TRACE(text);
    EXPECT_THROW((void)parse_speaker(text), SpeakerFileError);
  }
  const SpeakerModel good = parse_speaker(
      R"({"name": "x", "size": 0.8, "voice": {"f0_start_hz": 200, "f0_end_hz": 180,
          "vocal_fold_length": 0.6, "slow_area_cm2": 0.03, "pulse_area_cm2": 0.1}})");
  EXPECT_EQ(good.size, 0.8);
  EXPECT_EQ(good.voice.pulse_area_cm2, 0.1);
  EXPECT_EQ(good.voice.vocal_fold_length, 0.6);
}

TEST(LoadSpeaker, NamesTheFileThatIsMalformed) {
  fs::create_directories("speaker_test_bad/data");
  std::ofstream("speaker_test_bad/data/speaker.json") << R"({"name": "x", "size": 3})";
  try {
    (void)load_speaker({"speaker_test_bad"});
    FAIL() << "loaded";
  } catch (const SpeakerFileError& error) {
    EXPECT_THAT(error.what(), StartsWith("speaker_test_bad/data/speaker.json: "));
    EXPECT_THAT(error.what(), HasSubstr("size within 0.5 .. 1.5"));
  }
  fs::remove_all("speaker_test_bad");
}

}  // namespace
}  // namespace tractus::utterance
