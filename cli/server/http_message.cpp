/*
 * Answers questions about a parsed request and serialises a response. The request side looks up
 * headers in a plain list of pairs and derives from Connection and the minor version whether the
 * client wants to go on. The response side joins status line, headers and body into one string,
 * adding the length and date itself. Whether the connection really stays open is the caller's
 * decision, passed in as a ConnectionHeader.
 */
#include "http_message.hpp"

#include <array>
#include <ctime>

#include "ascii_text.hpp"

namespace tractus::cli {

// A linear search that returns the first match. The comparison is exact, so `name` must be in
// lower case like the stored names. The pointer refers into `headers` and is invalid once that
// list changes.
const std::string* HttpRequest::header(std::string_view name) const {
  for (const auto& [field, value] : headers) {
    if (field == name) return &value;
  }
  return nullptr;
}

bool HttpRequest::keeps_alive() const {
  // Connection holds a list of options; "close" ends the connection after
  // the answer, and an HTTP/1.0 client asks for more with "keep-alive".
  const std::string* connection = header("connection");
  const bool asks_close = connection != nullptr && has_token(*connection, "close");
  // The versions have opposite defaults: without a Connection header, HTTP/1.0 closes and HTTP/1.1
  // stays open. When both options are listed, "close" wins.
  if (minor_version == 0) {
    return !asks_close && connection != nullptr && has_token(*connection, "keep-alive");
  }
  return !asks_close;
}

std::string_view status_text(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 411:
      return "Length Required";
    case 413:
      return "Content Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 417:
      return "Expectation Failed";
    case 422:
      return "Unprocessable Content";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    case 505:
      return "HTTP Version Not Supported";
    default:
      // An unlisted status still gets a phrase: 410 gives "Client Error", 502 "Server Error".
      return status < 500 ? "Client Error" : "Server Error";
  }
}

namespace {

// The Date header's form, for example "Sun, 06 Nov 1994 08:49:37 GMT".
std::string http_date() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  // gmtime_r fills the caller's struct, where gmtime would share a static one between threads.
  gmtime_r(&now, &utc);
  std::array<char, 64> text{};
  const std::size_t length =
      std::strftime(text.data(), text.size(), "%a, %d %b %Y %H:%M:%S GMT", &utc);
  return {text.data(), length};
}

}  // namespace

std::string response_bytes(const HttpResponse& response, bool head_request,
                           ConnectionHeader connection) {
  std::string bytes = "HTTP/1.1 " + std::to_string(response.status) + " ";
  bytes.append(status_text(response.status));
  bytes.append("\r\n");
  for (const auto& [name, value] : response.headers) {
    bytes.append(name).append(": ").append(value).append("\r\n");
  }
  // The length is that of the body even for a HEAD request, whose answer describes the body
  // without carrying it. `response.headers` must not hold this field too, or it would be sent
  // twice.
  bytes.append("Content-Length: ").append(std::to_string(response.body.size())).append("\r\n");
  bytes.append("Date: ").append(http_date()).append("\r\n");
  if (connection == ConnectionHeader::close) bytes.append("Connection: close\r\n");
  if (connection == ConnectionHeader::keep_alive) bytes.append("Connection: keep-alive\r\n");
  bytes.append("\r\n");
  if (!head_request) bytes.append(response.body);
  return bytes;
}

}  // namespace tractus::cli
