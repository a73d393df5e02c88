// The socket a server listens on: a host name or address and a port
// resolved and bound, and what the address is.
#pragma once

#include <stdexcept>
#include <string>

namespace tractus::cli {

/// Where a server listens, as bound.
struct ListenAddress {
  std::string address;  ///< numeric: "127.0.0.1", "::1", "0.0.0.0"
  int port = 0;
  bool ipv6 = false;
  bool loopback = false;       ///< reachable from this machine only
  bool every_address = false;  ///< the wildcard address 0.0.0.0 or ::

  /// The address as a URL's host: IPv6 in brackets.
  [[nodiscard]] std::string url_host() const;
};

/// Why a socket could not be bound: the system's error number (0 when the
/// host could not be resolved) and its text.
class ListenError : public std::runtime_error {
 public:
  ListenError(int error_number, const std::string& reason)
      : std::runtime_error(reason), error_number_(error_number) {}
  [[nodiscard]] int error_number() const { return error_number_; }

 private:
  int error_number_;
};

struct ListenSocket {
  int descriptor = -1;  ///< non-blocking, listening; the caller closes it
  ListenAddress address;
};

/// Resolves `host` (a name, an IPv4 or IPv6 address, "[::1]" with its
/// brackets, or "" for the loopback) and binds the first of its addresses
/// that takes `port` (0: any free port). SO_REUSEADDR only: a restarted
/// server takes its port at once, but a second one cannot share it.
/// Throws ListenError.
[[nodiscard]] ListenSocket open_listen_socket(const std::string& host, int port);

}  // namespace tractus::cli
