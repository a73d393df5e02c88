// The outputs of the analysis pinned bit for bit on the project's data: every
// preset of every speaker under each radiation load, with and without
// yielding walls and the nasal branch, and the tube analysis of each
// speaker's neutral area function on a grid. A change of the evaluation that
// moves any output by one bit changes the digest of its row.
//
// The digests hold for optimized and unoptimized builds alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tractus/analysis.hpp"
#include "tractus/tube_analysis.hpp"

namespace tractus::analysis {
namespace {

namespace fs = std::filesystem;

using Parameters = std::array<double, 7>;

struct Preset {
  const char* name;
  Parameters male;
  Parameters female;
  Parameters child;
};

// The presets of data/presets.json and data/speakers/*/data/presets.json as
// they were pinned.
const Preset presets[] = {
    {"neutral", {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}},
    {"IY",
     {-0.94, -2.10, 2.62, 1.17, 0.51, -1.49, 1.09},
     {0.48, -2.22, 2.94, 1.35, 1.50, -2.78, 1.93},
     {-0.32, -1.68, 2.63, 1.48, 0.77, -1.56, 1.02}},
    {"IH",
     {-0.20, -1.31, 2.15, 1.37, 0.46, -1.07, 0.51},
     {0.22, -1.48, 1.97, 1.50, 1.04, -1.43, 0.65},
     {-0.68, -1.23, 1.21, 1.27, -0.07, -0.01, 0.23}},
    {"EH",
     {1.38, -1.37, 1.66, 1.08, 1.35, -2.12, 0.08},
     {1.88, -0.97, 0.44, 1.18, 1.47, -2.00, 0.89},
     {1.21, -1.02, 0.34, 0.98, 0.83, -0.42, 0.02}},
    {"AE",
     {3.00, -1.40, 1.22, 0.65, 2.19, -2.15, 0.31},
     {2.77, -2.27, 0.28, 1.85, 1.98, -1.61, 2.17},
     {1.64, -1.69, 0.23, 1.60, 1.71, -0.63, 0.68}},
    {"AA",
     {2.09, 1.98, -0.71, 0.05, 0.77, -0.58, 0.17},
     {2.98, 1.09, -0.02, 0.45, 1.73, -1.42, 0.89},
     {2.50, 1.17, -0.39, 1.40, 1.34, 0.15, 0.35}},
    {"AO",
     {1.36, 2.84, 0.88, -0.29, -1.67, 0.49, -0.24},
     {1.95, 2.45, 0.07, 0.08, -0.42, 0.54, -0.02},
     {1.52, 2.40, -0.89, 0.98, -1.47, 1.30, 0.05}},
    {"UH",
     {0.77, 1.30, 2.35, -0.15, -1.09, 0.01, -0.93},
     {-0.29, 1.10, 1.44, 0.01, -1.98, 0.65, -0.76},
     {0.05, 1.36, 0.37, 0.95, -2.67, 0.76, -0.46}},
    {"UW",
     {-0.35, 0.00, 2.26, -1.32, -2.84, -0.03, -1.59},
     {-0.37, 1.38, 1.37, 0.66, -2.68, 0.25, -0.54},
     {-0.17, 1.23, 1.13, 1.55, -3.00, -0.24, -0.56}},
    {"AH",
     {0.81, 1.60, -0.02, 0.00, -0.05, 0.08, 0.00},
     {0.58, 1.64, 0.00, -0.30, 0.04, -0.23, 0.15},
     {0.31, 1.72, 0.10, 0.67, -1.23, 1.12, -0.36}},
    {"ER",
     {0.19, 0.74, -1.05, 2.99, -0.12, 2.02, 0.48},
     {-0.53, 1.09, -0.86, 3.00, -0.90, 1.21, 0.40},
     {-1.03, 1.54, -1.46, 2.97, -1.59, 0.41, -0.15}},
};

const char* const speakers[] = {"male", "female", "child"};

fs::path speaker_folder(int speaker) {
  const fs::path project(TRACTUS_SOURCE_DIR);
  return speaker == 0 ? project : project / "data" / "speakers" / speakers[speaker];
}

const Parameters& parameters_of(const Preset& preset, int speaker) {
  return speaker == 0 ? preset.male : speaker == 1 ? preset.female : preset.child;
}

// Every switch setting of a row: the radiation loads, walls off and on, the
// nasal branch off and on (with a coupling area of 0.3 cm^2).
std::vector<std::array<double, 4>> switch_settings() {
  std::vector<std::array<double, 4>> settings;
  for (const double radiation : {0.0, 1.0, 2.0}) {
    for (const double walls : {0.0, 1.0}) {
      for (const double nasal : {0.0, 1.0}) settings.push_back({radiation, walls, nasal, 0});
    }
  }
  return settings;
}

// The exact text of the results: every value as a hexadecimal float.
class Transcript {
 public:
  void add(float value) { text_ += hex(value); }
  void add(const std::vector<float>& values) {
    text_ += std::to_string(values.size()) + ":";
    for (const float value : values) add(value);
    text_ += "\n";
  }
  void add(const AnalysisResult& result) {
    for (const TubeSection& section : result.area_function) {
      add(section.area);
      add(section.length);
    }
    text_ += "\n";
    add(result.levels);
    add(result.scan_freqs);
    add(result.formant_freqs);
    add(result.bandwidths);
    add(result.amplitudes);
    for (int i = 0; i < outline_capacity; ++i) {
      add(result.inner_outline[i].x);
      add(result.inner_outline[i].y);
      add(result.outer_outline[i].x);
      add(result.outer_outline[i].y);
    }
    text_ += std::to_string(result.outline_point_count);
    add(result.lip_half_width);
    add(result.lip_half_height);
    text_ += "\n";
  }
  void add(const TubeResult& result) {
    for (const auto* values : {&result.scan_freqs, &result.levels, &result.phases,
                               &result.grid_freqs, &result.grid_levels, &result.grid_phases,
                               &result.formant_freqs, &result.bandwidths, &result.amplitudes}) {
      add(*values);
    }
  }

  /// FNV-1a, 64 bits, of the text.
  [[nodiscard]] std::uint64_t digest() const {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : text_) {
      hash ^= static_cast<unsigned char>(c);
      hash *= 0x100000001b3u;
    }
    return hash;
  }

 private:
  static std::string hex(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%a ", static_cast<double>(value));
    return buffer;
  }

  std::string text_;
};

AnalysisInput model_input(const std::array<double, 4>& tractcfg, const Parameters& parameters) {
  AnalysisInput input{tractcfg, default_phycons, {}};
  for (std::size_t i = 0; i < parameters.size(); ++i) input.p3cfg[i] = parameters[i];
  input.p3cfg[7] = tractcfg[2] == 1.0 ? 0.3 : 0.0;
  return input;
}

struct PinnedRow {
  const char* preset;
  std::uint64_t digests[3];  ///< male, female, child
};

const PinnedRow pinned_models[] = {
    {"neutral", {0x6e85656c4a94df70u, 0xd67bc7b3c70f4061u, 0xc784647e07ee501u}},
    {"IY", {0xc1e3cc28e86f5953u, 0x72ecf2e33d00353eu, 0xb2eb84df4eac93f3u}},
    {"IH", {0xc45c3cda77fb74cfu, 0xd6d4492c2527f5c2u, 0xd71ed31303e9b426u}},
    {"EH", {0x37d5c9c52fa03750u, 0x95471751ea616a3u, 0x7bc47f73e827b608u}},
    {"AE", {0x5c9e6cdb72c587dfu, 0x4048fe4f955b9196u, 0x58f3ba149d78ea6eu}},
    {"AA", {0xf64fefec0a945305u, 0xabdbb8fe6456381bu, 0x98a280cb3bcfce59u}},
    {"AO", {0xa802cdd6330b71b0u, 0x52894dd8df85eecdu, 0xbb18c43c0034d4b4u}},
    {"UH", {0x5663909d19473b82u, 0x1a734a5c37be9dau, 0x711a49210933c92du}},
    {"UW", {0xa3a3f6a3ce00dfdeu, 0x385d5383923343eeu, 0x5969cd6833a3b156u}},
    {"AH", {0x816c975be86d02e6u, 0xb789d18ef7155760u, 0x8a486ca62eab6808u}},
    {"ER", {0xd96825575a3dcddcu, 0x165620fc3dc0b8eau, 0xf7bea10ccafa756du}},
};

TEST(PinnedResults, ModelCallsOfEveryPresetAndSwitchSetting) {
  ASSERT_EQ(std::size(pinned_models), std::size(presets));
  NullSink discard;
  for (int speaker = 0; speaker < 3; ++speaker) {
    Analysis analysis({speaker_folder(speaker)});
    for (std::size_t p = 0; p < std::size(presets); ++p) {
      Transcript transcript;
      for (const auto& tractcfg : switch_settings()) {
        transcript.add(analysis.analyse(model_input(tractcfg, parameters_of(presets[p], speaker)),
                                        discard, discard));
      }
      EXPECT_EQ(transcript.digest(), pinned_models[p].digests[speaker])
          << speakers[speaker] << " " << presets[p].name << std::hex << " 0x"
          << transcript.digest();
    }
  }
}

// The neutral area function of each speaker as a tube with the nasal branch
// joining after section 9, the port cut out as the model call cuts it.
const std::uint64_t pinned_tubes[3] = {0x2764587674d89c3au, 0xf1d889ba0102e94du,
                                       0x757fdd3efd10da89u};

TEST(PinnedResults, TubeAnalysesOfEachSpeakersNeutralTract) {
  NullSink discard;
  const std::vector<double> grid = regular_grid(25.0, 5000.0, 25.0);
  for (int speaker = 0; speaker < 3; ++speaker) {
    Analysis analysis({speaker_folder(speaker)});
    Transcript transcript;
    for (const auto& tractcfg : switch_settings()) {
      const AnalysisInput input = model_input(tractcfg, presets[0].male);
      const AnalysisResult model = analysis.analyse(input, discard, discard);
      TubeInput tube;
      for (const TubeSection& section : model.area_function) {
        tube.lengths.push_back(section.length);
        tube.areas.push_back(section.area);
      }
      tube.tractcfg = tractcfg;
      tube.nasal_coupling_area = input.p3cfg[7];
      tube.grid_freqs = grid;
      transcript.add(analyse_tube(tube, {speaker_folder(speaker)}, discard));
    }
    EXPECT_EQ(transcript.digest(), pinned_tubes[speaker])
        << speakers[speaker] << std::hex << " 0x" << transcript.digest();
  }
}

}  // namespace
}  // namespace tractus::analysis
