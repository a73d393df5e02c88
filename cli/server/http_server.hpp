// A small HTTP/1.1 server: one thread waits on every connection at once
// (epoll) and reads each request whole, within its limits and deadlines,
// before a pool of workers answers it. A connection holds a worker only
// while its complete request is being answered, so clients that send
// slowly, or keep connections open and idle, cost a few bytes each and
// never keep others waiting.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "http_message.hpp"
#include "http_request_reader.hpp"
#include "listen_socket.hpp"

namespace tractus::cli {

struct HttpServerSettings {
  RequestLimits limits;
  /// How long a connection may wait for the first byte of a request.
  std::chrono::milliseconds idle_timeout{5000};
  /// How long a request may take to arrive whole, from its first byte.
  std::chrono::milliseconds request_timeout{10000};
  /// How long the client may take to receive an answer.
  std::chrono::milliseconds write_timeout{30000};
  /// How long an answer may take; past this the connection is dropped.
  std::chrono::milliseconds work_timeout{300000};
  /// Workers that answer requests; 0: one per core.
  std::size_t workers = 0;
  /// Connections held at once (fewer when the process may open fewer
  /// files); beyond this, the one that has waited longest for a request is
  /// dropped to make room.
  std::size_t most_connections = 4096;
  /// Bytes of requests and answers held, all connections together; a
  /// request beyond this is answered 503.
  std::size_t most_held_bytes = std::size_t{128} << 20;
};

/// Answers a complete request. It may throw: the client then gets 500 (503
/// for std::bad_alloc) and the server goes on.
using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

/// The answer to a request refused with `status` and `message`, by the
/// server itself or when the handler failed.
using RefusalAnswer = std::function<HttpResponse(int status, std::string_view message)>;

class HttpServer {
 public:
  HttpServer(HttpHandler handler, RefusalAnswer refusal, const HttpServerSettings& settings = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  /// Binds `host`:`port` (see open_listen_socket). Throws ListenError.
  ListenAddress bind(const std::string& host, int port);

  /// Answers requests until stop() is called.
  void run();

  /// Ends run() from any thread (or before it starts); the answers being
  /// worked on are finished first.
  void stop();

 private:
  class Loop;
  std::unique_ptr<Loop> loop_;
};

}  // namespace tractus::cli
