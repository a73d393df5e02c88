// Speed of one output sample of the network and of one second of speech.
#include <benchmark/benchmark.h>

#include <vector>

#include "call_data.hpp"
#include "network_solution.hpp"
#include "score_feeder.hpp"
#include "simulation_state.hpp"
#include "synthesis_driver.hpp"
#include "tractus/live_synthesis.hpp"
#include "tractus/synthesis.hpp"

namespace tractus::synthesis {
namespace {

// One output sample (three network steps) of a uniform tract of
// range(0) sections.
void BM_simulation_step(benchmark::State& state) {
  const auto sections = static_cast<std::int32_t>(state.range(0));
  const std::vector<TubeSection> targets(static_cast<std::size_t>(sections), {3.0f, 1.0f});
  SimulationState simulation;
  init_simulation(simulation, sections, 0.1f, targets);
  for (auto _ : state) {
    benchmark::DoNotOptimize(simulation_step(simulation, 0.1f, targets));
  }
}
BENCHMARK(BM_simulation_step)->Arg(17)->Arg(40);

// One second of speech at range(0) sections.
void synthesise_one_second(benchmark::State& state, const testing::CallData& call) {
  Synthesiser synthesiser;
  for (auto _ : state) {
    benchmark::DoNotOptimize(synthesiser.synthesise(call.input()));
  }
  // Seconds of speech per second of computing.
  state.counters["times_real_time"] =
      benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}

// A vowel on a steady tract: the sections rest, only the glottis moves.
void BM_synthesise_one_second(benchmark::State& state) {
  const auto sections = static_cast<int>(state.range(0));
  synthesise_one_second(state, testing::steady_vowel(sections, 3.0, 17.5, 1000.0));
}
BENCHMARK(BM_synthesise_one_second)->Arg(17)->Arg(40)->Unit(benchmark::kMillisecond);

// The same vowel at the output rate range(1) (the network steps at three
// times it).
void BM_synthesise_one_second_at_rate(benchmark::State& state) {
  testing::CallData call =
      testing::steady_vowel(static_cast<int>(state.range(0)), 3.0, 17.5, 1000.0);
  call.rate_hz = static_cast<int>(state.range(1));
  synthesise_one_second(state, call);
}
BENCHMARK(BM_synthesise_one_second_at_rate)
    ->Args({17, 16000})
    ->Args({17, 44100})
    ->Args({17, 48000})
    ->Args({40, 44100})
    ->Unit(benchmark::kMillisecond);

// An 11 cm nasal tract, nostrils first.
const std::vector<TubeSection> nose{{0.8f, 1.0f}, {1.2f, 1.0f}, {1.8f, 1.0f}, {2.5f, 1.0f},
                                    {3.0f, 1.0f}, {3.4f, 1.0f}, {3.5f, 1.0f}, {3.3f, 1.0f},
                                    {2.9f, 1.0f}, {2.2f, 1.0f}, {1.5f, 1.0f}};

// The steady vowel nasalised: the port open to 0.4 cm^2 throughout.
void BM_synthesise_one_second_nasal(benchmark::State& state) {
  testing::CallData call =
      testing::steady_vowel(static_cast<int>(state.range(0)), 3.0, 17.5, 1000.0);
  call.velum = {{0, 0.4, 1}, {1000, 0.4, 1}};
  call.nasal_sections = nose;
  synthesise_one_second(state, call);
}
BENCHMARK(BM_synthesise_one_second_nasal)->Arg(17)->Arg(40)->Unit(benchmark::kMillisecond);

// A vowel whose area function changes every 100 ms through windowed
// transitions: every section moves at almost every step.
void BM_synthesise_one_second_moving(benchmark::State& state) {
  const auto sections = static_cast<int>(state.range(0));
  synthesise_one_second(state, testing::moving_vowel(sections, 1000.0, {2}));
}
BENCHMARK(BM_synthesise_one_second_moving)->Arg(17)->Arg(40)->Unit(benchmark::kMillisecond);

// The moving vowel with the port open to 0.4 cm^2 from 420 to 580 ms (200 ms
// from the start of its opening to the end of its closing); range(1) 1 keeps
// the nasal branch in the network for the whole second, as the reference
// form does. Compare with BM_synthesise_one_second_moving: the branch costs
// only while the port is open and for 30 ms after.
void BM_synthesise_one_second_port_open_200ms(benchmark::State& state) {
  testing::CallData call = testing::moving_vowel(static_cast<int>(state.range(0)), 1000.0, {2});
  call.velum = {{0, 0, 1}, {400, 0, 1}, {420, 0.4, 2}, {580, 0.4, 1}, {600, 0, 2}, {1000, 0, 1}};
  call.nasal_sections = nose;
  SimulationState simulation;
  simulation.nasal_always_on = state.range(1) != 0;
  std::vector<TubeSection> targets;
  for (auto _ : state) {
    benchmark::DoNotOptimize(run_synthesis(call.input(), simulation, targets));
  }
}
BENCHMARK(BM_synthesise_one_second_port_open_200ms)
    ->ArgNames({"nss", "always_on"})
    ->Args({17, 0})
    ->Args({17, 1})
    ->Args({40, 0})
    ->Args({40, 1})
    ->Unit(benchmark::kMillisecond);

// One second at 44100 Hz, nss 17, as a score (range(0) 0) and through the
// live synthesiser in blocks of 128 samples (range(0) 1), the score's
// breakpoints given as changes: the same signal. range(1) 0 is the steady
// vowel, 1 the moving one with its port open for 200 ms.
void BM_live_against_score(benchmark::State& state) {
  testing::CallData call = state.range(1) == 0 ? testing::steady_vowel(17, 3.0, 17.5, 1000.0)
                                               : testing::moving_vowel(17, 1000.0, {2});
  if (state.range(1) != 0) {
    call.velum = {{0, 0, 1}, {400, 0, 1}, {420, 0.4, 2}, {580, 0.4, 1}, {600, 0, 2}, {1000, 0, 1}};
    call.nasal_sections = nose;
  }
  call.rate_hz = 44100;
  const SynthesisInput input = call.input();
  for (auto _ : state) {
    if (state.range(0) == 0) {
      Synthesiser synthesiser;
      benchmark::DoNotOptimize(synthesiser.synthesise(input));
    } else {
      LiveSynthesiser live(testing::initial_live_settings(input));
      benchmark::DoNotOptimize(testing::feed_score(input, live, 128));
    }
  }
  state.counters["times_real_time"] =
      benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_live_against_score)
    ->ArgNames({"live", "moving"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tractus::synthesis
BENCHMARK_MAIN();
