// An HTTP/1.1 request as the server reads it, and the answer it sends.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tractus::cli {

using HttpFields = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method;     ///< as sent: methods are case-sensitive
  std::string target;     ///< the request target as sent, path and query
  std::string path;       ///< the target's path, percent-decoded
  HttpFields query;       ///< the query's names and values, percent-decoded, in order
  int minor_version = 1;  ///< HTTP/1.0 or HTTP/1.1
  HttpFields headers;     ///< names in lower case, values without surrounding blanks
  std::string body;       ///< without any transfer coding

  /// The value of header `name` (lower case), or null when absent.
  [[nodiscard]] const std::string* header(std::string_view name) const;
  /// Whether the client keeps the connection open after the answer.
  [[nodiscard]] bool keeps_alive() const;
};

struct HttpResponse {
  int status = 200;
  HttpFields headers;  ///< besides Content-Length, Date and Connection, which the server adds
  std::string body;
};

/// The reason phrase of `status` ("Not Found" for 404).
[[nodiscard]] std::string_view status_text(int status);

/// What the answer says of the connection: nothing (HTTP/1.1 keeps it),
/// that it closes, or that it stays open for an HTTP/1.0 client that asked.
enum class ConnectionHeader { none, close, keep_alive };

/// The bytes of `response`: its status line, headers and, unless it
/// answers a HEAD request, its body.
[[nodiscard]] std::string response_bytes(const HttpResponse& response, bool head_request,
                                         ConnectionHeader connection);

}  // namespace tractus::cli
