// The speakers of data/speakers (an adult female and a child of about ten)
// beside the adult male of data/: each data folder is exactly what the model
// generator writes for that speaker, the male's files included; a speaker of
// any size between the child and the male has a neutral tract of that size;
// and every vowel preset of a speaker reaches its vowel with a tract that is
// plausible for the speaker's size.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "tractus/analysis.hpp"
#include "tractus/inversion.hpp"
#include "tractus/text_sink.hpp"

namespace tractus::analysis {
namespace {

using Formants = std::array<double, 3>;

const std::filesystem::path source_dir(TRACTUS_SOURCE_DIR);

struct Speaker {
  const char* name;
  std::filesystem::path root;  // the folder that holds data/
  double size;                 // tract length relative to the adult male's
};

void PrintTo(const Speaker& speaker, std::ostream* out) { *out << speaker.name; }

std::string speaker_name(const ::testing::TestParamInfo<Speaker>& case_info) {
  return case_info.param.name;
}

const Speaker male{"male", source_dir, 1.0};
const Speaker female{"female", source_dir / "data" / "speakers" / "female", 0.84};
const Speaker child{"child", source_dir / "data" / "speakers" / "child", 0.72};

std::string read_text(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file) << "cannot open " << path;
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Runs the model generator with `arguments`; true when it succeeded.
bool run_generator(const std::string& arguments) {
  const std::string command =
      std::string("\"") + PYTHON_INTERPRETER + "\" \"" +
      (source_dir / "tools" / "articulatory_model" / "make_model.py").string() + "\" " + arguments;
  return std::system(command.c_str()) == 0;
}

class SpeakerFolder : public ::testing::TestWithParam<Speaker> {};

// The model and nasal files are written from one design and the speaker's
// scale factors; an edit of a file alone would leave it apart from the
// design. The radiation table does not depend on the speaker.
TEST_P(SpeakerFolder, IsWhatTheGeneratorWrites) {
  const Speaker& speaker = GetParam();
  const std::filesystem::path fresh = std::string("speaker_regenerated_") + speaker.name;
  std::filesystem::remove_all(fresh);
  ASSERT_TRUE(
      run_generator("--speaker " + std::string(speaker.name) + " \"" + fresh.string() + "\""));
  for (const char* file : {"data/specdata/trelm_spec.dat", "data/area/Nt.are",
                           "data/specdata/rad_imp.dat", "data/speaker.json"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(read_text(fresh / file), read_text(speaker.root / file))
        << "run tools/articulatory_model/make_model.py --speaker " << speaker.name
        << " after changing the design";
  }
  EXPECT_EQ(read_text(fresh / "data/specdata/rad_imp.dat"),
            read_text(source_dir / "data/specdata/rad_imp.dat"));
  std::filesystem::remove_all(fresh);
}

INSTANTIATE_TEST_SUITE_P(EachSpeaker, SpeakerFolder, ::testing::Values(male, female, child),
                         speaker_name);

struct Tract {
  AnalysisResult result;
  inversion::ShapeAssessment shape;
};

Tract analyse(const std::filesystem::path& root, const std::array<double, 8>& p3cfg) {
  Analysis analysis{{root}};
  NullSink console;
  StringSink process_output;
  AnalysisInput input;
  input.tractcfg = {1, 1, 0, 0};  // piston radiation, yielding walls, no nasal branch
  input.phycons = {0.00114, 35000, 1600, 1.5, 300000};
  input.p3cfg = p3cfg;
  Tract tract{analysis.analyse(input, console, process_output), {}};
  EXPECT_EQ(process_output.text(), "") << "a data file of " << root << " was not read";
  tract.shape = inversion::assess_shape(tract.result);
  return tract;
}

// A later fit of the speaker's size relies on the size being the length of
// the neutral tract relative to the male's, for the named speakers and for
// every size the generator makes between the child and the male.
TEST(SpeakerSize, IsTheLengthOfTheNeutralTractRelativeToTheMale) {
  const double male_length = analyse(male.root, {}).shape.length;
  for (const Speaker& speaker : {female, child}) {
    SCOPED_TRACE(speaker.name);
    EXPECT_NEAR(analyse(speaker.root, {}).shape.length / male_length, speaker.size, 0.01);
  }
  double shorter = 0.0;
  for (double size : {0.72, 0.8, 0.9, 1.0}) {
    SCOPED_TRACE("size " + std::to_string(size));
    const std::filesystem::path root = "speaker_of_size_" + std::to_string(size);
    std::filesystem::remove_all(root);
    ASSERT_TRUE(run_generator("--size " + std::to_string(size) + " \"" + root.string() + "\""));
    const double length = analyse(root, {}).shape.length;
    EXPECT_NEAR(length / male_length, size, 0.01);
    EXPECT_GT(length, shorter);
    shorter = length;
    std::filesystem::remove_all(root);
  }
  EXPECT_FALSE(run_generator("--size 0.5 speaker_too_small")) << "below the child";
  EXPECT_FALSE(std::filesystem::exists("speaker_too_small"));
}

nlohmann::json read_json(const std::filesystem::path& path) {
  std::ifstream file(path);
  EXPECT_TRUE(file) << "cannot open " << path;
  return nlohmann::json::parse(file);
}

struct VowelTargets {
  const Speaker* speaker;
  // Hillenbrand et al. (1995), means of F1-F3 (Hz) in the order of `vowels`.
  std::array<Formants, 10> formants;
};

void PrintTo(const VowelTargets& targets, std::ostream* out) { *out << targets.speaker->name; }

constexpr std::array<const char*, 10> vowels = {"IY", "IH", "EH", "AE", "AA",
                                                "AO", "UH", "UW", "AH", "ER"};
constexpr Formants vowel_tolerance = {0.10, 0.08, 0.08};

const VowelTargets speaker_targets[] = {
    {&female,
     {{{437, 2761, 3372},
       {483, 2365, 3053},
       {731, 2058, 2979},
       {669, 2349, 2972},
       {936, 1551, 2815},
       {781, 1136, 2824},
       {519, 1225, 2827},
       {459, 1105, 2735},
       {753, 1426, 2933},
       {523, 1588, 1929}}}},
    {&child,
     {{{452, 3081, 3702},
       {511, 2552, 3403},
       {749, 2267, 3310},
       {717, 2501, 3289},
       {1002, 1688, 2950},
       {803, 1210, 2982},
       {568, 1490, 3072},
       {494, 1345, 2988},
       {749, 1546, 3145},
       {586, 1719, 2143}}}},
};

std::array<double, 8> p3cfg_of(const nlohmann::json& preset) {
  std::array<double, 8> p3cfg{};
  for (std::size_t k = 0; k < p3cfg.size(); ++k) p3cfg[k] = preset.at(k).get<double>();
  return p3cfg;
}

void expect_formants(const AnalysisResult& result, const Formants& target,
                     const Formants& tolerance) {
  ASSERT_GE(result.formant_freqs.size(), 3u) << "the scan found too few formants";
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(result.formant_freqs[k], target[k], tolerance[k] * target[k]) << "F" << k + 1;
  }
}

class SpeakerPresets : public ::testing::TestWithParam<VowelTargets> {};

TEST_P(SpeakerPresets, HoldTheMalesVowelsWithTheirTargets) {
  const VowelTargets& targets = GetParam();
  const nlohmann::json presets = read_json(targets.speaker->root / "data" / "presets.json");
  const nlohmann::json target_file =
      read_json(targets.speaker->root / "data" / "vowel_targets.json");
  const nlohmann::json male_presets = read_json(source_dir / "data" / "presets.json");
  ASSERT_EQ(presets.size(), male_presets.size());
  for (const auto& [name, preset] : male_presets.items()) {
    ASSERT_TRUE(presets.contains(name)) << name;
  }
  EXPECT_EQ(presets.at("neutral"), male_presets.at("neutral"));
  ASSERT_EQ(target_file.size(), vowels.size());
  for (std::size_t v = 0; v < vowels.size(); ++v) {
    SCOPED_TRACE(vowels[v]);
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(target_file.at(vowels[v]).at(k).get<double>(), targets.formants[v][k]);
    }
    EXPECT_EQ(presets.at(vowels[v]).at(7).get<double>(), 0.0) << "oral vowels are not nasal";
  }
}

// Every vowel within 10 % on F1 and 8 % on F2 and F3, also with any one
// parameter nudged by 0.02 (the formant scan steps in frequency, and a
// preset on the edge of a step would hold its vowel by luck), with a tract
// that is plausible for the speaker's size; the neutral tract near the
// resonances of a uniform tube of its length.
TEST_P(SpeakerPresets, ReachTheirVowelsWithPlausibleTracts) {
  const Speaker& speaker = *GetParam().speaker;
  const nlohmann::json presets = read_json(speaker.root / "data" / "presets.json");
  const Formants uniform_tube = {500 / speaker.size, 1500 / speaker.size, 2500 / speaker.size};
  expect_formants(analyse(speaker.root, {}).result, uniform_tube, {0.10, 0.10, 0.10});
  for (std::size_t v = 0; v < vowels.size(); ++v) {
    SCOPED_TRACE(vowels[v]);
    const std::array<double, 8> p3cfg = p3cfg_of(presets.at(vowels[v]));
    const Tract tract = analyse(speaker.root, p3cfg);
    expect_formants(tract.result, GetParam().formants[v], vowel_tolerance);
    const inversion::ShapeAssessment& shape = tract.shape;
    EXPECT_TRUE(shape.plausible(speaker.size))
        << "length " << shape.length << " cm, areas " << shape.smallest_area << " .. "
        << shape.largest_area << " cm^2, closed " << shape.at_area_floor << ", crossing "
        << shape.outlines_cross;
    for (std::size_t k = 0; k < 7; ++k) {
      for (double nudge : {-0.02, 0.02}) {
        std::array<double, 8> nudged = p3cfg;
        nudged[k] += nudge;
        SCOPED_TRACE("parameter " + std::to_string(k + 1) + " nudged by " + std::to_string(nudge));
        expect_formants(analyse(speaker.root, nudged).result, GetParam().formants[v],
                        vowel_tolerance);
      }
    }
  }
}

std::string targets_name(const ::testing::TestParamInfo<VowelTargets>& case_info) {
  return case_info.param.speaker->name;
}

INSTANTIATE_TEST_SUITE_P(EachSpeaker, SpeakerPresets, ::testing::ValuesIn(speaker_targets),
                         targets_name);

}  // namespace
}  // namespace tractus::analysis
