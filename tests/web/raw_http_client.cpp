/*
 * A small blocking HTTP client for the tests, which speaks to a server on the loopback address
 * over a plain socket and so can send partial or malformed requests. A connection keeps the bytes
 * it has received in one buffer; reading an answer takes just that answer from the front, so a
 * later answer can be read from the same connection. Waiting is done with poll against a deadline,
 * and failures are reported in the answer's text or as false. The free functions build simple
 * requests and do a whole exchange on a connection of its own.
 */
#include "raw_http_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace tractus::cli {

using Clock = std::chrono::steady_clock;

// read_answer stores the names in lower case and this compares them exactly, so ask for
// "connection", not "Connection". A missing header and an empty one both give an empty string.
std::string RawAnswer::header(std::string_view name) const {
  for (const auto& [field, value] : headers) {
    if (field == name) return value;
  }
  return {};
}

RawConnection::RawConnection(int port) {
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API
  if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    close(socket);
    return;
  }
  // The member is set only after connecting. On failure the descriptor is closed above, since the
  // destructor would not know of it.
  socket_ = socket;
}

RawConnection::~RawConnection() {
  if (socket_ >= 0) close(socket_);
}

bool RawConnection::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns writing to a closed
    // connection into an error return; otherwise SIGPIPE would end the test program.
    const ssize_t sent = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

namespace {

// Waits for bytes until `deadline`; false when none came in time, or the
// connection ended.
bool receive(int socket, std::string& buffer, Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  pollfd wanted{socket, POLLIN, 0};
  // The check for time left must come first, as poll takes a negative timeout to mean waiting
  // without end.
  if (left.count() <= 0 || poll(&wanted, 1, static_cast<int>(left.count())) <= 0) return false;
  std::array<char, 65536> bytes{};
  const ssize_t count = recv(socket, bytes.data(), bytes.size(), 0);
  // Zero is the peer's orderly end and a negative count an error; both end the reading.
  if (count <= 0) return false;
  buffer.append(bytes.data(), static_cast<std::size_t>(count));
  return true;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

RawAnswer RawConnection::read_answer(std::chrono::milliseconds timeout, bool head_request) {
  RawAnswer answer;
  // One deadline covers the whole answer, so a server that sends byte by byte cannot stretch it.
  const Clock::time_point deadline = Clock::now() + timeout;
  // Informational answers (100 Continue) come before the answer.
  std::size_t head_end = 0;
  while (true) {
    while ((head_end = buffer_.find("\r\n\r\n")) == std::string::npos) {
      if (!receive(socket_, buffer_, deadline)) {
        answer.failure = buffer_.empty() ? "no answer" : "a partial answer: " + buffer_;
        return answer;
      }
    }
    // Any 1xx answer is dropped with its blank line, and the loop looks for the next head, which
    // may already be in the buffer.
    if (!buffer_.starts_with("HTTP/1.1 1")) break;
    buffer_.erase(0, head_end + 4);
  }
  const std::string head = buffer_.substr(0, head_end);
  buffer_.erase(0, head_end + 4);
  // "HTTP/1.1 " has 9 characters and the status 3 more, so a shorter head cannot hold one.
  if (head.size() < 12 || !head.starts_with("HTTP/1.1 ")) {
    answer.failure = "not an HTTP/1.1 answer: " + head;
    return answer;
  }
  answer.status = std::stoi(head.substr(9, 3));
  std::size_t length = 0;
  // start points at the line end before each header, so the status line is skipped. The head was
  // cut before its final line end, so the last header finds none: end is npos, the rest is taken
  // and the loop stops.
  for (std::size_t start = head.find("\r\n"); start != std::string::npos;) {
    const std::size_t end = head.find("\r\n", start + 2);
    const std::string line =
        head.substr(start + 2, end == std::string::npos ? end : end - start - 2);
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      answer.headers.emplace_back(lower(line.substr(0, colon)), value);
      // Without a Content-Length the length stays 0 and the body is left empty.
      if (answer.headers.back().first == "content-length") length = std::stoul(value);
    }
    start = end;
  }
  // An answer to HEAD may state a length but carries no body, so waiting for one would run into
  // the deadline.
  if (head_request) return answer;
  while (buffer_.size() < length) {
    if (!receive(socket_, buffer_, deadline)) {
      answer.failure = "the body ended after " + std::to_string(buffer_.size()) + " bytes";
      return answer;
    }
  }
  answer.body = buffer_.substr(0, length);
  buffer_.erase(0, length);
  return answer;
}

bool RawConnection::closed_within(std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    pollfd wanted{socket_, POLLIN, 0};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // At least 1 ms is waited, as rounding down can give 0 and a late clock a negative number,
    // which would wait forever.
    if (poll(&wanted, 1, static_cast<int>(std::max<std::int64_t>(1, left.count()))) <= 0) continue;
    std::array<char, 4096> bytes{};
    const ssize_t count = recv(socket_, bytes.data(), bytes.size(), 0);
    if (count <= 0) return true;
    // Data is no sign of closing; it is kept for read_answer, and the wait goes on.
    buffer_.append(bytes.data(), static_cast<std::size_t>(count));
  }
  return false;
}

RawAnswer exchange(int port, std::string_view request, std::chrono::milliseconds timeout) {
  RawConnection connection(port);
  if (!connection.connected()) return {0, {}, {}, "cannot connect"};
  // The result is left unchecked: a server may answer and close before it has read a whole body,
  // and that answer is still read below.
  connection.send(request);
  return connection.read_answer(timeout, request.starts_with("HEAD "));
}

// `extra` holds whole header lines, each with its own "\r\n", since the blank line that ends the
// headers is put directly behind it. An empty type leaves Content-Type out.
std::string post_request(std::string_view path, std::string_view body, std::string_view type,
                         std::string_view extra) {
  std::string request = "POST " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  if (!type.empty()) request += "Content-Type: " + std::string(type) + "\r\n";
  request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  request += std::string(extra) + "\r\n" + std::string(body);
  return request;
}

// As above, `extra` must end in "\r\n" unless it is empty, or the headers would not be closed.
std::string get_request(std::string_view target, std::string_view extra) {
  return "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + std::string(extra) +
         "\r\n";
}

}  // namespace tractus::cli
