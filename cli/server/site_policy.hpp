// Which requests the server answers at all. It has no authentication, and
// any page in the user's browser can send it requests; so it answers only
// requests that name it as one of its own hosts (a page that rebinds a
// name of its own to this machine's address sends its own name as Host),
// and of requests sent by a page, only those of its own page.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http_message.hpp"
#include "http_request_reader.hpp"
#include "listen_socket.hpp"

namespace tractus::cli {

class SitePolicy {
 public:
  /// The server listens at `address`, asked for as `host` (the --host
  /// option); `allowed_hosts` are further names it answers to.
  SitePolicy(const ListenAddress& address, std::string_view host,
             const std::vector<std::string>& allowed_hosts);

  /// Whether a request with header `Host: host_header` names this server:
  /// "localhost" or a name under .localhost, a loopback address, the
  /// address listened on or the name asked for, a name allowed, and when
  /// listening on every address, any IP address (an address cannot be
  /// rebound). The port is not compared.
  [[nodiscard]] bool host_allowed(std::string_view host_header) const;

  /// Why `request` is refused (status 403), or nothing. `api` says whether
  /// it asks for the API, which another site's page may not use even
  /// without reading the answer.
  [[nodiscard]] std::optional<RequestRefusal> refusal(const HttpRequest& request, bool api) const;

 private:
  ListenAddress address_;
  std::vector<std::string> names_;  ///< in lower case
};

}  // namespace tractus::cli
