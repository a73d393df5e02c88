// The HTTP side of `tractus serve`: the page and its scripts from the
// binary, and the API routes onto WebApi, on the threads of the HTTP
// library's pool.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "web_api.hpp"

namespace httplib {
class Server;
}

namespace tractus::cli {

/// The largest request body the server reads.
inline constexpr std::size_t largest_request_bytes = 1 << 20;

class WebServer {
 public:
  /// Serves `api`, which must outlive the server.
  explicit WebServer(const WebApi& api);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  /// Binds `host`:`port` (port 0: any free port) and returns the port.
  /// Throws CommandError (bad option) when the address cannot be bound.
  int bind(const std::string& host, int port);

  /// Answers requests until stop() is called.
  void listen();

  /// Ends listen() from any thread.
  void stop();

 private:
  std::unique_ptr<httplib::Server> server_;
  int socket_ = -1;  ///< the listening socket, once bound
};

}  // namespace tractus::cli
