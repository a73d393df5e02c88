// Reads HTTP/1.1 requests from the bytes of a connection as they arrive:
// the request line, the headers and the body (with a length, or chunked),
// each within its limit. A request beyond a limit, or not well formed, is
// refused as soon as the bytes that show it arrive, so that the server
// never reads on into a body it will not take.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http_message.hpp"

namespace tractus::cli {

struct RequestLimits {
  std::size_t request_line_bytes = std::size_t{8} * 1024;
  std::size_t header_bytes =
      std::size_t{16} * 1024;  ///< request line, headers, and a chunked body's trailers
  std::size_t header_count = 100;
  std::size_t body_bytes = 1 << 20;
  /// Paths whose requests may carry larger bodies, each with its limit,
  /// which applies from the request line on.
  std::vector<std::pair<std::string, std::size_t>> larger_bodies{};
};

/// Why a request cannot be read: the status to answer and a message for the
/// client. After a refusal the connection is closed, since where the next
/// request would start is unknown.
struct RequestRefusal {
  int status = 400;
  std::string message;
};

class RequestReader {
 public:
  enum class State { waiting, complete, refused };

  explicit RequestReader(const RequestLimits& limits = {});

  /// Reads `bytes` as far as they go. Bytes past the end of a complete
  /// request are kept for the next one.
  void add(std::string_view bytes);

  [[nodiscard]] State state() const { return state_; }

  /// Whether a byte of the request being read has arrived.
  [[nodiscard]] bool started() const;

  /// Whether the client waits for "100 Continue" before it sends the body.
  [[nodiscard]] bool wants_continue() const { return wants_continue_; }
  void continue_sent() { wants_continue_ = false; }

  /// The complete request (state complete). The reader goes on to the next
  /// request with the bytes that are left.
  [[nodiscard]] HttpRequest take();

  /// Why the request was refused (state refused).
  [[nodiscard]] const RequestRefusal& refusal() const { return refusal_; }

  /// The bytes held: those not yet read, and the body so far.
  [[nodiscard]] std::size_t held_bytes() const;

 private:
  enum class Phase { head, sized_body, chunk_size, chunk_data, chunk_end, trailers };

  void read_on();
  bool read_head();
  bool read_sized_body();
  bool read_chunk_size();
  bool read_chunk_data();
  bool read_chunk_end();
  bool read_trailers();
  void parse_head(std::string_view head);
  void parse_request_line(std::string_view line);
  void parse_header(std::string_view line, std::size_t line_number);
  void choose_body_framing();
  void finish();
  void refuse(int status, std::string message);

  // The next line of the unread bytes without its CR LF (or LF); false
  // when its end has not arrived.
  bool next_line(std::string_view& line) const;
  [[nodiscard]] std::string_view unread() const;
  void consume(std::size_t bytes);

  RequestLimits limits_;
  std::string buffer_;  ///< bytes arrived; those before start_ are read
  std::size_t start_ = 0;
  std::size_t scanned_ = 0;  ///< where, past start_, the search for the head's end goes on
  std::size_t trailer_bytes_ = 0;
  Phase phase_ = Phase::head;
  State state_ = State::waiting;
  HttpRequest request_;
  std::size_t body_left_ = 0;   ///< of a sized body or of the current chunk
  std::size_t body_limit_ = 0;  ///< of the request being read, by its path
  bool wants_continue_ = false;
  RequestRefusal refusal_;
};

}  // namespace tractus::cli
