// The copy of one recording, for the table of recordings: `copy_recording_tool
// RATE SPEAKER SOUND_OUT DATA... < samples.f32` reads raw 32-bit floats (native
// order), copies them on one thread, prints the speaker found and the frame
// table (CSV), and writes the copy's sound, at the recording's rate and
// scaled to a peak of 0.9, as raw floats to SOUND_OUT.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "raw_samples.hpp"
#include "tractus/copy.hpp"
#include "tractus/synthesis.hpp"

// Exit status 2 means too few arguments and 1 an exception caught during the copy, the printing or
// the synthesis. The table goes to standard output before the sound is synthesised, so a run that
// ends with status 1 may already have printed a full table.
int main(int argc, char** argv) {
  if (argc < 5) {
    std::cerr << "usage: copy_recording_tool RATE SPEAKER SOUND_OUT DATA... < samples.f32\n";
    return 2;
  }
  const std::vector<float> samples = tractus::recording::read_raw_samples(std::cin);
  const int rate = std::atoi(argv[1]);
  // The argument check above guarantees at least one folder here, since argc is 5 or more.
  std::vector<std::filesystem::path> folders(argv + 4, argv + argc);
  tractus::copy::CopySettings settings;
  // A name that speaker_choice does not recognise is not refused: the default speaker of
  // CopySettings stays in force.
  settings.speaker = tractus::copy::speaker_choice(argv[2]).value_or(settings.speaker);
  settings.threads = 1;
  try {
    // The clock spans the copy alone; reading the samples and synthesising the sound are left out
    // of the seconds printed.
    const auto start = std::chrono::steady_clock::now();
    const tractus::copy::CopyResult copy =
        tractus::copy::copy_recording(samples, rate, folders, settings);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("# speaker %s size %.3f model %.2f ceiling %.0f seconds %.3f\n",
                copy.speaker.c_str(), copy.size, copy.model_size, copy.formant_ceiling_hz, seconds);
    for (const std::string& warning : copy.warnings) {
      std::printf("# warning: %s\n", warning.c_str());
    }
    std::printf(
        "time_s,label,F1_hz,F2_hz,F3_hz,copy_F1_hz,copy_F2_hz,copy_F3_hz,jaw,tongue_body,"
        "tongue_shape,tongue_tip,lip_height,lip_protrusion,larynx_height,constriction_cm,"
        "TAg0_cm2,TAgP_cm2\n");
    for (const tractus::copy::CopyFrame& f : copy.frames) {
      std::printf("%.3f,%s,%.1f,%.1f,%.1f,%.1f,%.1f,%.1f", f.time_s,
                  tractus::recording::label_name(f.label), f.recording_formants_hz[0],
                  f.recording_formants_hz[1], f.recording_formants_hz[2], f.copy_formants_hz[0],
                  f.copy_formants_hz[1], f.copy_formants_hz[2]);
      // Each value brings its own leading comma, so the loop must yield exactly seven values to
      // fill the header's columns from jaw to larynx_height; another count would shift the last
      // three columns.
      for (const double p : f.parameters) std::printf(",%.3f", p);
      std::printf(",%.2f,%.3f,%.3f\n", f.constriction_cm, f.slow_area_cm2, f.pulse_area_cm2);
    }
    tractus::utterance::ScoreMatrices matrices(copy.score);
    tractus::synthesis::SynthesisInput input = matrices.input();
    input.rate_hz = rate;
    tractus::synthesis::Synthesiser synthesiser;
    const std::vector<float> signal = synthesiser.synthesise(input);
    float peak = 0.0f;
    for (const float value : signal) peak = std::max(peak, std::abs(value));
    std::ofstream out(argv[3], std::ios::binary);
    for (const float value : signal) {
      // With a peak of 0.5, a sample of -0.25 becomes 0.9 * -0.25 / 0.5 = -0.45, and the loudest
      // sample lands on 0.9 or -0.9.
      const float scaled = 0.9f * value / peak;
      out.write(reinterpret_cast<const char*>(&scaled), sizeof scaled);
    }
  } catch (const std::exception& refusal) {
    std::cerr << "copy_recording_tool: " << refusal.what() << '\n';
    return 1;
  }
  return 0;
}
