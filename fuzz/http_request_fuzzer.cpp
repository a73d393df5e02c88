// Feeds arbitrary bytes to the HTTP server's request reader, as one
// connection's bytes arriving at once, in two pieces split where the first
// byte says, and one by one: every way gives the same requests and the same
// refusal, a body is never larger than the limit, and a refusal has a 4xx or
// 5xx status and a message.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "http_request_reader.hpp"

namespace {

using tractus::cli::HttpRequest;
using tractus::cli::RequestLimits;
using tractus::cli::RequestReader;

// Small limits, so that the fuzzer reaches them.
constexpr RequestLimits limits{
    .request_line_bytes = 200, .header_bytes = 400, .header_count = 8, .body_bytes = 300};

struct Outcome {
  std::vector<HttpRequest> requests;
  int refused_status = 0;
  std::string refusal;

  bool operator==(const Outcome& other) const {
    if (requests.size() != other.requests.size() || refused_status != other.refused_status ||
        refusal != other.refusal) {
      return false;
    }
    for (std::size_t k = 0; k < requests.size(); ++k) {
      const HttpRequest& a = requests[k];
      const HttpRequest& b = other.requests[k];
      if (a.method != b.method || a.target != b.target || a.path != b.path || a.query != b.query ||
          a.minor_version != b.minor_version || a.headers != b.headers || a.body != b.body) {
        return false;
      }
    }
    return true;
  }
};

// Takes every complete request; stops at a refusal.
void take_all(RequestReader& reader, Outcome& outcome) {
  while (reader.state() == RequestReader::State::complete) {
    outcome.requests.push_back(reader.take());
    if (outcome.requests.back().body.size() > limits.body_bytes) __builtin_trap();
  }
  if (reader.state() == RequestReader::State::refused && outcome.refused_status == 0) {
    outcome.refused_status = reader.refusal().status;
    outcome.refusal = reader.refusal().message;
    if (outcome.refused_status < 400 || outcome.refused_status > 599 || outcome.refusal.empty()) {
      __builtin_trap();
    }
  }
}

Outcome read_in(const std::vector<std::string_view>& pieces) {
  RequestReader reader(limits);
  Outcome outcome;
  for (const std::string_view piece : pieces) {
    if (reader.state() == RequestReader::State::refused) break;
    reader.add(piece);
    take_all(reader, outcome);
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t split = bytes.empty() ? 0 : data[0] % (bytes.size() + 1);
  std::vector<std::string_view> one_by_one;
  for (std::size_t k = 0; k < bytes.size(); ++k) one_by_one.push_back(bytes.substr(k, 1));
  const Outcome whole = read_in({bytes});
  if (!(read_in({bytes.substr(0, split), bytes.substr(split)}) == whole)) __builtin_trap();
  if (!(read_in(one_by_one) == whole)) __builtin_trap();
  return 0;
}
