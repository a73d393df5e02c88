// Every text of `tractus serve` of its own: the refusals of requests, and
// what the command prints when it starts or cannot.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace tractus::cli::server_messages {

// Always two hex digits: 10 gives "0x0A". The string has a fifth place because snprintf also
// writes a NUL, which the resize then cuts off.
inline std::string byte_text(unsigned char byte) {
  std::string text(5, '\0');
  std::snprintf(text.data(), text.size(), "0x%02X", byte);
  text.resize(4);
  return text;
}

// The request's form (status 400 unless said otherwise).
inline constexpr std::string_view malformed_request_line =
    "the request line is not 'METHOD /path HTTP/1.1'";
// The limit is shown in whole KB, rounded down: 8192 bytes read as "8 KB", and 1536 as "1 KB".
inline std::string request_line_too_long(std::size_t bytes) {  // 414
  return "the request line is longer than " + std::to_string(bytes / 1024) + " KB";
}
inline std::string headers_too_large(std::size_t bytes) {  // 431
  return "the request's headers are larger than " + std::to_string(bytes / 1024) + " KB";
}
inline std::string too_many_headers(std::size_t count) {  // 431
  return "the request has more than " + std::to_string(count) + " headers";
}
// The byte is written in hex because it may be one that cannot be printed or is not UTF-8 on its
// own.
inline std::string target_byte(unsigned char byte) {
  return "the request target holds the byte " + byte_text(byte) + ", which must be percent-encoded";
}
inline constexpr std::string_view target_not_path =
    "the request target must be a path that starts with '/'";
inline constexpr std::string_view malformed_percent =
    "the request target holds a '%' that is not followed by two hex digits";
// The version is quoted as the caller passes it, so "HTTP/2.0" gives "HTTP/2.0 is not served".
inline std::string version_not_served(std::string_view version) {  // 505
  return std::string(version) + " is not served; this server speaks HTTP/1.1";
}
// The number is printed as given; whether the first header line is 0 or 1 is the caller's choice.
inline std::string malformed_header(std::size_t line) {
  return "header line " + std::to_string(line) + " is not 'Name: value'";
}
// Quotes the header's name but not its value; the control byte appears only in hex, so it does not
// itself get into the message.
inline std::string header_byte(std::string_view name, unsigned char byte) {
  return "header '" + std::string(name) + "' holds the control byte " + byte_text(byte);
}
inline constexpr std::string_view missing_host = "an HTTP/1.1 request must have a Host header";
inline std::string repeated_header(std::string_view name) {
  return "the request has more than one '" + std::string(name) + "' header";
}
inline constexpr std::string_view length_and_chunked =
    "a request may have Content-Length or Transfer-Encoding, not both";
inline std::string transfer_coding_not_understood(std::string_view coding) {  // 501
  return "the transfer coding '" + std::string(coding) +
         "' is not understood; send the body as it is or chunked";
}
inline constexpr std::string_view malformed_length =
    "Content-Length must be a whole number of bytes";
// Shifting by 20 bits divides by 1048576, rounding down: a limit of 33554432 bytes reads as "32
// MB".
inline std::string body_too_large(std::size_t bytes) {  // 413
  return "the request body is larger than " + std::to_string(bytes >> 20) + " MB";
}
inline constexpr std::string_view malformed_chunk =
    "the chunked body is not framed as 'size in hex CR LF, data CR LF', ending with size 0";
inline std::string expectation_not_understood(std::string_view expectation) {  // 417
  return "'Expect: " + std::string(expectation) + "' is not understood; only 100-continue is";
}
// Takes whole seconds, while the server's settings hold milliseconds, so the caller converts
// first.
inline std::string request_timed_out(int seconds) {  // 408
  return "the request did not arrive whole within " + std::to_string(seconds) + " s";
}
inline constexpr std::string_view too_busy =  // 503
    "the server holds too many unfinished requests; try again";

// The request's place and method.
inline std::string not_found(std::string_view path) {  // 404
  return "no page or API at '" + std::string(path) + "'";
}
/// `allowed` as the Allow header lists it: "GET, HEAD".
inline std::string method_not_allowed(std::string_view path, std::string_view method,
                                      std::string_view allowed) {  // 405
  std::string methods(allowed);
  // Only the last separator becomes "and": "GET, HEAD, POST" reads "GET, HEAD and POST". A single
  // method holds no separator and stays as it is.
  if (const std::size_t last = methods.rfind(", "); last != std::string::npos) {
    methods.replace(last, 2, " and ");
  }
  return "'" + std::string(path) + "' answers " + methods + ", not " + std::string(method);
}
// An empty type stands for a header that is absent, so one sent with an empty value gets the same
// words.
inline std::string not_json(std::string_view type) {  // 415
  return "a POST body must be sent with 'Content-Type: application/json'" +
         (type.empty() ? std::string(" (this one has none)")
                       : " (this one is '" + std::string(type) + "')");
}
// Handles an empty type as not_json does, but names both forms in which a recording may come.
inline std::string not_json_or_wav(std::string_view type) {  // 415
  return "a recording to copy must be sent with 'Content-Type: audio/wav' (a WAV file) or "
         "'application/json' (in base64)" +
         (type.empty() ? std::string(" (this one has none)")
                       : " (this one is '" + std::string(type) + "')");
}
// A prefix, not a whole message: it ends in a colon and a space, and the two functions below add
// what was found and where. Callers with another reason can append theirs the same way.
inline constexpr std::string_view body_not_json_text = "the request body is not JSON text: ";
// The offset is printed as given. For the byte 0xFF at offset 12 the message ends in "the byte
// 0xFF at offset 12 is not UTF-8".
inline std::string body_not_utf8(std::size_t offset, unsigned char byte) {
  return std::string(body_not_json_text) + "the byte " + byte_text(byte) + " at offset " +
         std::to_string(offset) + " is not UTF-8";
}
inline std::string body_holds_nul(std::size_t offset) {
  return std::string(body_not_json_text) + "it holds a NUL byte at offset " +
         std::to_string(offset);
}

// Who asks (status 403).
inline std::string host_refused(std::string_view host) {
  return "the Host '" + std::string(host) +
         "' is not a name of this server; start it with --allow-host to let a name in";
}
/// `sender` says how the request showed it: "Origin 'http://x'" or
/// "Sec-Fetch-Site: cross-site".
inline std::string other_site_refused(std::string_view sender) {
  return "a request from another site's page (" + std::string(sender) +
         ") is refused: only the page this server serves may use it";
}

// Faults of the server itself.
inline constexpr std::string_view internal_failure =  // 500
    "the server could not answer this request";

// Starting.
inline std::string cannot_listen(std::string_view host, int port, std::string_view reason) {
  return "cannot listen on " + std::string(host) + ":" + std::to_string(port) + ": " +
         std::string(reason);
}
// This text and the next ones up to unknown_host are worded as the `reason` of cannot_listen: they
// start in lower case because they follow its second colon.
inline constexpr std::string_view port_in_use =
    "the port is in use (by another program, or another tractus serve); --port 0 takes any free "
    "port";
inline constexpr std::string_view port_forbidden =
    "permission denied (ports below 1024 need privileges); --port 0 takes any free port";
inline constexpr std::string_view address_not_here = "this machine has no such address";
inline std::string unknown_host(std::string_view reason) {
  return "not an address, nor a name this machine can resolve (" + std::string(reason) + ")";
}
inline std::string listening(std::string_view url) {
  return "tractus serve: listening on " + std::string(url) + " (Ctrl-C stops)";
}
// A wildcard address is no address to open in a browser, so the message gives the port and,
// separately, a URL that works on this machine.
inline std::string listening_everywhere(int port, std::string_view local_url) {
  return "tractus serve: listening on every address, port " + std::to_string(port) +
         "; from this machine: " + std::string(local_url) + " (Ctrl-C stops)";
}
// The only text here that is marked as a warning: it tells of a risk, not of a failure to start.
inline std::string not_loopback(std::string_view address) {
  return "tractus serve: warning: " + std::string(address) +
         " is not a loopback address: other machines can reach this server, which has no "
         "authentication";
}

}  // namespace tractus::cli::server_messages
