// A client that sends a server whatever bytes a test gives, well formed or
// not, and reads back one answer: for the requests an ordinary client
// library would refuse to send.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tractus::cli {

/// An answer as read: its status (0 when none came), headers (names in
/// lower case) and body.
struct RawAnswer {
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string failure;  ///< why no whole answer was read, else empty

  [[nodiscard]] std::string header(std::string_view name) const;
};

/// One TCP connection to 127.0.0.1:`port`.
class RawConnection {
 public:
  explicit RawConnection(int port);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  [[nodiscard]] bool connected() const { return socket_ >= 0; }

  /// Sends all of `bytes`; false when the server has closed the connection.
  bool send(std::string_view bytes);

  /// Reads one answer within `timeout` (to a HEAD request: headers only).
  [[nodiscard]] RawAnswer read_answer(std::chrono::milliseconds timeout, bool head_request = false);

  /// Whether the server has closed the connection within `timeout`.
  [[nodiscard]] bool closed_within(std::chrono::milliseconds timeout);

  [[nodiscard]] int descriptor() const { return socket_; }

 private:
  int socket_ = -1;
  std::string buffer_;
};

/// Sends `request` on a new connection and reads the answer.
[[nodiscard]] RawAnswer exchange(int port, std::string_view request,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(10));

/// A POST of `body` to `path` with the headers a client program sends
/// (Host 127.0.0.1, Content-Type application/json unless `type` says
/// otherwise), and `extra` header lines ("Name: value\r\n").
[[nodiscard]] std::string post_request(std::string_view path, std::string_view body,
                                       std::string_view type = "application/json",
                                       std::string_view extra = "");

/// A GET of `target` with Host 127.0.0.1 and `extra` header lines.
[[nodiscard]] std::string get_request(std::string_view target, std::string_view extra = "");

}  // namespace tractus::cli
