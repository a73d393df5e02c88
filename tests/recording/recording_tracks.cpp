// The tracks of a recording as a table, for the comparison with Praat:
// `recording_tracks RATE [CEILING] < samples` reads the samples as raw
// 32-bit floats (native order) from standard input and prints one CSV line
// per frame. Exits 1 with the reason when the recording is refused.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "raw_samples.hpp"
#include "tractus/recording.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: recording_tracks RATE [CEILING] < samples.f32\n";
    return 2;
  }
  const std::vector<float> samples = tractus::recording::read_raw_samples(std::cin);
  tractus::recording::RecordingSettings settings;
  if (argc > 2) settings.formant_ceiling_hz = std::atof(argv[2]);
  try {
    const tractus::recording::RecordingAnalysis analysis =
        tractus::recording::analyse_recording(samples, std::atoi(argv[1]), settings);
    std::printf("# ceiling %.0f\n", analysis.formant_ceiling_hz);
    for (const std::string& warning : analysis.warnings)
      std::printf("# warning: %s\n", warning.c_str());
    std::printf(
        "time_s,label,f0_hz,strength,F1_hz,F2_hz,F3_hz,F4_hz,B1_hz,B2_hz,B3_hz,B4_hz,intensity_db,"
        "centroid_hz\n");
    for (const tractus::recording::RecordingFrame& f : analysis.frames) {
      std::printf("%.3f,%s,%.2f,%.3f,%.1f,%.1f,%.1f,%.1f,%.1f,%.1f,%.1f,%.1f,%.2f,%.0f\n", f.time_s,
                  tractus::recording::label_name(f.label), f.f0_hz, f.voicing_strength,
                  f.formants_hz[0], f.formants_hz[1], f.formants_hz[2], f.formants_hz[3],
                  f.bandwidths_hz[0], f.bandwidths_hz[1], f.bandwidths_hz[2], f.bandwidths_hz[3],
                  f.intensity_db, f.noise_centroid_hz);
    }
  } catch (const std::exception& refusal) {
    std::cerr << "recording_tracks: " << refusal.what() << '\n';
    return 1;
  }
  return 0;
}
