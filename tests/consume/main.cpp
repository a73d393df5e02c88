// Uses both installed libraries once: a refused analysis call and a short
// synthesis. Exits non-zero when either does not behave.
#include <cstdio>
#include <vector>

#include "tractus/analysis.hpp"
#include "tractus/synthesis.hpp"

int main() {
  const std::vector<tractus::ArgumentShape> shapes(3, tractus::ArgumentShape{1, 1, true});
  const tractus::CallCheck analysis_check = tractus::analysis::check_arguments(7, 3, shapes);
  if (analysis_check.passed) {
    std::puts("a call with one-element inputs passed the analysis check");
    return 1;
  }

  const double nss = 4;
  const double glottal_track[] = {0, 0.05, 0, 10, 0.05, 1};
  const double timing[] = {0, 1, 1};
  const double areas[] = {3, 3, 3, 3};
  const double dx = 4.0;
  using tractus::synthesis::MatrixView;
  const tractus::synthesis::SynthesisInput input{{&nss, 1, 1},
                                                 {glottal_track, 3, 2},
                                                 {glottal_track, 3, 2},
                                                 {glottal_track, 3, 2},
                                                 {timing, 3, 1},
                                                 {areas, 4, 1},
                                                 {&dx, 1, 1}};
  tractus::synthesis::Synthesiser synthesiser;
  const std::vector<float> signal = synthesiser.synthesise(input);
  if (signal.size() != 101) {
    std::printf("expected 101 samples, got %zu\n", signal.size());
    return 1;
  }
  std::puts("ok");
  return 0;
}
