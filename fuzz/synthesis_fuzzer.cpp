// Builds the seven inputs of a synthesis call from arbitrary bytes, puts
// them through the argument and value checks, and synthesises what passes
// when its glottal tracks end early enough that one input takes
// milliseconds.
//
// Input layout (all multi-byte values little-endian; missing bytes read as
// zero):
//   byte 0        flags: bit 0 three rows per track become rows from the
//                 input, bit 1 dx is empty, bit 2 the call has a wrong
//                 count of inputs or outputs
//   byte 1        nss: 1 + byte % 40, except 255: a raw double follows
//   bytes 2 to 5  column counts of TAg0, TAgP, TF0, TAF1 (each byte % 9),
//                 with bit 0 of byte 0 each followed by a row count byte
//   then          every value of the tracks column by column, of TAF2 and
//                 of dx, each as a 16-bit word scaled onto the range that
//                 the value has in practice, except 0xffff: a raw double
//                 follows. Times are steps from the previous breakpoint.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "tractus/synthesis.hpp"

namespace synthesis = tractus::synthesis;

namespace {

// Longest signal synthesised, ms: 300 samples.
constexpr double longest_signal_ms = 30.0;

class ByteSource {
 public:
  ByteSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t byte() { return position_ < size_ ? data_[position_++] : 0; }

  double raw_double() {
    std::array<std::uint8_t, 8> bytes{};
    for (std::uint8_t& b : bytes) b = byte();
    double value = 0.0;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
  }

  /// A value in [low, high] in 65535 steps, or a raw double.
  double value(double low, double high) {
    const unsigned word = byte() | (static_cast<unsigned>(byte()) << 8);
    if (word == 0xffff) return raw_double();
    return low + (high - low) * word / 65534.0;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

struct Matrix {
  std::vector<double> data;
  std::size_t rows = 0;
  std::size_t columns = 0;

  [[nodiscard]] synthesis::MatrixView view() const { return {data.data(), rows, columns}; }
  [[nodiscard]] tractus::ArgumentShape shape() const { return {rows, columns, true}; }
};

// The value ranges of the rows of the three scalar tracks, after the time.
struct ValueRange {
  double low;
  double high;
};

// A track of `columns` breakpoints; rows past the third are filled with
// zeros, missing rows are dropped.
Matrix read_track(ByteSource& source, std::size_t rows, std::size_t columns,
                  const std::array<ValueRange, 2>& ranges) {
  Matrix track{std::vector<double>(rows * columns, 0.0), rows, columns};
  double time = 0.0;
  for (std::size_t j = 0; j < columns; ++j) {
    // The first breakpoint mostly at 0 ms, the others 0 to 12.8 ms apart, so
    // that equal samples and breakpoints less than 0.1 ms apart occur.
    time += source.value(0.0, j == 0 ? 0.3 : 12.8);
    const std::array<double, 3> column{time, source.value(ranges[0].low, ranges[0].high),
                                       source.value(ranges[1].low, ranges[1].high)};
    for (std::size_t i = 0; i < rows && i < 3; ++i) track.data[j * rows + i] = column[i];
  }
  return track;
}

// The sample index of the last breakpoint, as the sample loop reaches it.
std::int64_t last_sample(const Matrix& track) {
  if (track.columns == 0) return 0;
  const double time = track.data[(track.columns - 1) * track.rows];
  return static_cast<std::int64_t>(static_cast<double>(static_cast<float>(time)) * 10.0);
}

// A short voiced vowel of four sections of 1 cm^2: the good call that
// follows every fuzzed one on the same synthesiser.
struct GoodCall {
  double nss = 4;
  std::array<double, 6> glottis{0, 0.05, 1, 2, 0.05, 1};
  std::array<double, 6> pulses{0, 0.2, 1, 2, 0.2, 1};
  std::array<double, 6> f0{0, 200, 1, 2, 200, 1};
  std::array<double, 6> timing{0, 1, -1, 2, 1, -1};
  std::array<double, 8> areas{1, 1, 1, 1, 1, 1, 1, 1};
  double dx = 4.0;

  [[nodiscard]] synthesis::SynthesisInput input() const {
    return {{&nss, 1, 1},      {glottis.data(), 3, 2}, {pulses.data(), 3, 2},
            {f0.data(), 3, 2}, {timing.data(), 3, 2},  {areas.data(), 4, 2},
            {&dx, 1, 1}};
  }
};

// The good call on a synthesiser in its state at load.
const std::vector<float>& good_call_at_load() {
  static const std::vector<float> signal = [] {
    synthesis::Synthesiser fresh;
    return fresh.synthesise(GoodCall{}.input());
  }();
  return signal;
}

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ByteSource source(data, size);
  const std::uint8_t flags = source.byte();
  const bool rows_from_input = (flags & 1) != 0;
  const bool dx_empty = (flags & 2) != 0;
  const bool wrong_count = (flags & 4) != 0;

  const std::uint8_t nss_byte = source.byte();
  const double nss = nss_byte == 255 ? source.raw_double() : 1.0 + nss_byte % 40;
  std::array<std::size_t, 4> rows{3, 3, 3, 3};
  std::array<std::size_t, 4> columns{};
  for (std::size_t t = 0; t < 4; ++t) {
    columns[t] = source.byte() % 9;
    if (rows_from_input) rows[t] = source.byte() % 5;
  }
  // Kinds span 0, 1, 2 and one value beyond them; noise offsets reach past
  // the last section and below 0.
  const Matrix TAg0 = read_track(source, rows[0], columns[0], {{{0.0, 0.5}, {0.0, 3.99}}});
  const Matrix TAgP = read_track(source, rows[1], columns[1], {{{0.0, 0.5}, {0.0, 3.99}}});
  const Matrix TF0 = read_track(source, rows[2], columns[2], {{{-50.0, 500.0}, {0.0, 3.99}}});
  const Matrix TAF1 = read_track(source, rows[3], columns[3], {{{0.0, 3.99}, {-2.0, 45.0}}});

  const std::size_t sections = nss >= 1.0 && nss < 41.0 ? static_cast<std::size_t>(nss) : 1;
  Matrix TAF2{{}, sections, columns[3]};
  for (std::size_t k = 0; k < sections * columns[3]; ++k)
    TAF2.data.push_back(source.value(0.0, 8.0));
  Matrix dx{{}, 1, 0};
  if (!dx_empty) {
    dx.data.push_back(source.value(0.05, 20.0));
    dx.columns = 1;
  }
  const Matrix nss_matrix{{nss}, 1, 1};

  const std::array<tractus::ArgumentShape, 7> shapes{nss_matrix.shape(), TAg0.shape(), TAgP.shape(),
                                                     TF0.shape(),        TAF1.shape(), TAF2.shape(),
                                                     dx.shape()};
  const tractus::CallCheck arguments = synthesis::check_arguments(1, wrong_count ? 6 : 7, shapes);
  if (!arguments.passed) {
    if (arguments.error.empty() || arguments.reason.empty()) __builtin_trap();
    return 0;
  }
  const synthesis::SynthesisInput input{nss_matrix.view(), TAg0.view(), TAgP.view(), TF0.view(),
                                        TAF1.view(),       TAF2.view(), dx.view()};
  const tractus::CallCheck values = synthesis::check_input(input);
  synthesis::Synthesiser synthesiser;
  if (!values.passed) {
    if (values.error.empty() || values.reason.empty()) __builtin_trap();
    // A refused call throws and leaves the synthesiser as it was.
    try {
      (void)synthesiser.synthesise(input);
      __builtin_trap();
    } catch (const std::invalid_argument&) {
    }
    if (synthesiser.noise_offset() != 1) __builtin_trap();
    // ... so that the next good call gives what it gives on a new one.
    if (!same_bits(synthesiser.synthesise(GoodCall{}.input()), good_call_at_load())) {
      __builtin_trap();
    }
    return 0;
  }
  const std::int64_t last = std::max(last_sample(TAg0), last_sample(TAgP));
  if (last > static_cast<std::int64_t>(longest_signal_ms * 10.0)) return 0;
  try {
    const std::vector<float> signal = synthesiser.synthesise(input);
    // The loop ends with the later of the two glottal tracks.
    if (static_cast<std::int64_t>(signal.size()) != last + 1) __builtin_trap();
  } catch (const synthesis::SynthesisError&) {
    // A network that diverges is refused and leaves the synthesiser as it
    // was, so the next good call gives what it gives on a new one.
    if (!same_bits(synthesiser.synthesise(GoodCall{}.input()), good_call_at_load())) {
      __builtin_trap();
    }
    return 0;
  }
  // What carries over to the next call (noise generators, random sequence,
  // noise offset) leaves a good next call finite, whatever this call held.
  const std::vector<float> next = synthesiser.synthesise(GoodCall{}.input());
  if (next.size() != good_call_at_load().size()) __builtin_trap();
  for (const float sample : next) {
    if (!std::isfinite(sample)) __builtin_trap();
  }
  return 0;
}
