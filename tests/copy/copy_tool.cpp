// A copy of a recording for trying it out: `copy_tool DATA RATE SPEAKER
// SCORE_OUT < samples.f32` reads raw 32-bit floats, prints the frame table
// and writes the score's synthesis as raw floats to SCORE_OUT.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tractus/copy.hpp"
#include "tractus/synthesis.hpp"

// Arguments are counted from the end: the last three are the rate, the speaker and the output, and
// everything before them is a data folder. The table goes to stdout and the progress to stderr, so
// the table can be redirected alone.
int main(int argc, char** argv) {
  if (argc < 5) {
    std::cerr << "usage: copy_tool DATA... RATE SPEAKER OUT < samples.f32\n";
    return 2;
  }
  // Stream buffer iterators take every byte as it is; formatted reading would skip the bytes that
  // look like white space.
  const std::string bytes((std::istreambuf_iterator<char>(std::cin)),
                          std::istreambuf_iterator<char>());
  // Bytes that do not fill a last float are dropped: 10 bytes give 2 samples, and only 8 bytes are
  // copied.
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::copy(bytes.begin(),
            bytes.begin() + static_cast<std::ptrdiff_t>(samples.size() * sizeof(float)),
            reinterpret_cast<char*>(samples.data()));
  std::vector<std::filesystem::path> folders;
  // With argc 6 the folders are argv[1] and argv[2]; the output is argv[5].
  for (int i = 1; i < argc - 3; ++i) folders.emplace_back(argv[i]);
  const int rate = std::atoi(argv[argc - 3]);
  tractus::copy::CopySettings settings;
  settings.speaker = *tractus::copy::speaker_choice(argv[argc - 2]);
  settings.threads = 1;
  // Text that is no number becomes 0, which copy_recording refuses as outside 1..40 sections.
  if (const char* sections = std::getenv("SECTIONS")) settings.sections = std::atoi(sections);
  try {
    const auto start = std::chrono::steady_clock::now();
    const tractus::copy::CopyResult copy = tractus::copy::copy_recording(
        samples, rate, folders, settings,
        [&, last = -1](const tractus::copy::CopyProgress& p) mutable {
          // The callback hears of steps within a stage too, so only a change of stage is printed.
          // The closure keeps the last stage itself, starting from -1 so that the first report
          // gets through.
          if (static_cast<int>(p.stage) == last) return;
          last = static_cast<int>(p.stage);
          std::fprintf(
              stderr, "stage %d at %.3f s\n", last,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        });
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("# speaker %s size %.3f model %.2f time %.3f s\n", copy.speaker.c_str(), copy.size,
                copy.model_size, seconds);
    for (const std::string& w : copy.warnings) std::printf("# warning: %s\n", w.c_str());
    std::printf("time_s,label,F1,F2,F3,C1,C2,C3,p1,p2,p3,p4,p5,p6,p7,constriction_cm,TAg0,TAgP\n");
    // Missing measures print as nan here, unlike in frame_table_csv, which leaves them empty.
    for (const auto& f : copy.frames) {
      std::printf("%.3f,%s,%.0f,%.0f,%.0f,%.0f,%.0f,%.0f", f.time_s,
                  tractus::recording::label_name(f.label), f.recording_formants_hz[0],
                  f.recording_formants_hz[1], f.recording_formants_hz[2], f.copy_formants_hz[0],
                  f.copy_formants_hz[1], f.copy_formants_hz[2]);
      for (double p : f.parameters) std::printf(",%.3f", p);
      std::printf(",%.2f,%.3f,%.3f\n", f.constriction_cm, f.slow_area_cm2, f.pulse_area_cm2);
    }
    tractus::utterance::ScoreMatrices matrices(copy.score);
    tractus::synthesis::SynthesisInput input = matrices.input();
    // The output is at 16 kHz whatever RATE the recording has, so a player must be told this rate,
    // not the recording's.
    input.rate_hz = 16000;
    tractus::synthesis::Synthesiser synthesiser;
    const std::vector<float> signal = synthesiser.synthesise(input);
    float peak = 0;
    for (float v : signal) peak = std::max(peak, std::abs(v));
    std::ofstream out(argv[argc - 1], std::ios::binary);
    for (float v : signal) {
      // Scaled to a peak of 0.9 as the fixture's sound_of does, but one sample at a time while
      // writing.
      const float scaled = 0.9f * v / peak;
      out.write(reinterpret_cast<const char*>(&scaled), sizeof scaled);
    }
  } catch (const std::exception& refusal) {
    std::cerr << "copy_tool: " << refusal.what() << '\n';
    return 1;
  }
  return 0;
}
