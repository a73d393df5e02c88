// The HTTP side of `tractus serve`: the page and its scripts from the
// binary, and the API's routes onto WebApi, each request checked for who
// sends it and how before it reaches them.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "http_server.hpp"
#include "listen_socket.hpp"
#include "site_policy.hpp"
#include "web_api.hpp"

namespace tractus::cli {

/// The largest request body the server reads.
inline constexpr std::size_t largest_request_bytes = 1 << 20;

class WebServer {
 public:
  /// Serves `api`, which must outlive the server; `allowed_hosts` are the
  /// names it answers to besides its own (--allow-host). `settings` has the
  /// limits and deadlines (its body limit is largest_request_bytes, and
  /// largest_copy_request_bytes for /api/copy).
  explicit WebServer(const WebApi& api, std::vector<std::string> allowed_hosts = {},
                     const HttpServerSettings& settings = {});

  /// Binds `host`:`port` (port 0: any free port) and returns the address.
  /// Throws CommandError (bad option) naming the reason when it cannot.
  ListenAddress bind(const std::string& host, int port);

  /// Answers requests until stop() is called.
  void listen();

  /// Ends listen() from any thread.
  void stop();

 private:
  [[nodiscard]] HttpResponse answer(const HttpRequest& request) const;

  const WebApi& api_;
  std::vector<std::string> allowed_hosts_;
  std::optional<SitePolicy> policy_;  ///< once bound
  HttpServer server_;
};

}  // namespace tractus::cli
