#include "http_server.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "../messages.hpp"
#include "server_messages.hpp"
#include "tractus/thread_pool.hpp"

namespace tractus::cli {

namespace {

using Clock = std::chrono::steady_clock;
namespace text = server_messages;

// Deadlines are checked this often; a deadline may pass by this much.
constexpr std::chrono::milliseconds sweep_interval{200};
// After a refusal the server reads on (and drops) what the client is still
// sending for this long, so that closing does not reset the connection
// before the client has read the refusal.
constexpr std::chrono::milliseconds drain_time{1000};
constexpr std::size_t most_drained_bytes = std::size_t{4} << 20;
constexpr std::string_view continue_line = "HTTP/1.1 100 Continue\r\n\r\n";
// Descriptors kept free of connections, for the files the workers read
// (the analyses read their data files on every request).
constexpr std::size_t descriptors_for_files = 128;
// The most bytes taken from a socket at once.
constexpr std::size_t read_size = std::size_t{64} * 1024;

// What a connection is doing.
enum class Phase {
  reading,   // waiting for a request, or for the rest of one
  working,   // its request is with a worker; the socket is not watched
  writing,   // sending an answer
  draining,  // refused: the answer is sent, the rest of the request dropped
};

struct Connection {
  int descriptor = -1;
  std::uint64_t serial = 0;  // tells a reused descriptor from the old one
  RequestReader reader;
  Phase phase = Phase::reading;
  Clock::time_point since;          // when the phase began
  Clock::time_point request_began;  // the first byte of the request read
  bool request_started = false;
  std::uint32_t watched = 0;  // the epoll events asked for; 0: not registered
  std::string output;
  std::size_t sent = 0;
  bool close_after_output = false;
  std::size_t request_bytes = 0;  // of the request with a worker
  std::size_t held = 0;           // counted in the server's held bytes
  std::size_t drained = 0;
};

// An answer a worker has finished, for the loop to send.
struct Finished {
  int descriptor;
  std::uint64_t serial;
  std::string bytes;
  bool keep_alive;
};

}  // namespace

class HttpServer::Loop {
 public:
  Loop(HttpHandler handler, RefusalAnswer refusal, const HttpServerSettings& settings)
      : handler_(std::move(handler)), refusal_(std::move(refusal)), settings_(settings) {
    rlimit descriptors{};
    if (getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur != RLIM_INFINITY) {
      const auto available = static_cast<std::size_t>(descriptors.rlim_cur);
      settings_.most_connections =
          std::min(settings_.most_connections, available > 2 * descriptors_for_files
                                                   ? available - descriptors_for_files
                                                   : available / 2);
    }
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    if (wake_ < 0 || epoll_ < 0) {
      close_descriptors();
      throw ListenError(errno, "cannot set up the server's event loop");
    }
    add_to_epoll(wake_, EPOLLIN);
  }
  ~Loop() {
    for (auto& [descriptor, connection] : connections_) close(descriptor);
    close_descriptors();
  }
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;

  ListenAddress bind(const std::string& host, int port) {
    ListenSocket socket = open_listen_socket(host, port);
    if (listener_ >= 0) {
      epoll_ctl(epoll_, EPOLL_CTL_DEL, listener_, nullptr);
      close(listener_);
    }
    listener_ = socket.descriptor;
    add_to_epoll(listener_, EPOLLIN);
    return socket.address;
  }

  void stop() {
    stopping_ = true;
    wake();
  }

  void run() {
    ThreadPool workers(settings_.workers);
    workers_ = &workers;
    std::array<epoll_event, 256> events{};
    Clock::time_point next_sweep = Clock::now() + sweep_interval;
    while (!stopping_) {
      const auto wait =
          std::chrono::duration_cast<std::chrono::milliseconds>(next_sweep - Clock::now());
      const int count = epoll_wait(epoll_, events.data(), static_cast<int>(events.size()),
                                   static_cast<int>(std::max<std::int64_t>(0, wait.count())));
      for (int k = 0; k < count && !stopping_; ++k) handle(events[static_cast<std::size_t>(k)]);
      if (Clock::now() >= next_sweep) {
        sweep();
        next_sweep = Clock::now() + sweep_interval;
      }
    }
    // The answers being worked on are finished (the queued ones skipped)
    // before the pool joins; then every connection closes.
    workers_ = nullptr;
    std::vector<int> open;
    open.reserve(connections_.size());
    for (const auto& [descriptor, connection] : connections_) open.push_back(descriptor);
    for (const int descriptor : open) drop(descriptor);
  }

 private:
  void close_descriptors() {
    if (listener_ >= 0) close(listener_);
    if (epoll_ >= 0) close(epoll_);
    if (wake_ >= 0) close(wake_);
  }

  void add_to_epoll(int descriptor, std::uint32_t events) const {
    epoll_event event{};
    event.events = events;
    event.data.fd = descriptor;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, descriptor, &event);
  }

  void watch(Connection& connection, std::uint32_t events) const {
    if (connection.watched == events) return;
    epoll_event event{};
    event.events = events;
    event.data.fd = connection.descriptor;
    if (events == 0) {
      epoll_ctl(epoll_, EPOLL_CTL_DEL, connection.descriptor, nullptr);
    } else {
      epoll_ctl(epoll_, connection.watched == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD,
                connection.descriptor, &event);
    }
    connection.watched = events;
  }

  void wake() const {
    const std::uint64_t one = 1;
    static_cast<void>(write(wake_, &one, sizeof(one)));
  }

  // Recounts what `connection` holds in the server's total.
  void account(Connection& connection) {
    const std::size_t held =
        connection.reader.held_bytes() + connection.request_bytes + connection.output.size();
    held_bytes_ = held_bytes_ - connection.held + held;
    connection.held = held;
  }

  void handle(const epoll_event& event) {
    const int descriptor = event.data.fd;
    if (descriptor == wake_) {
      std::uint64_t count = 0;
      static_cast<void>(read(wake_, &count, sizeof(count)));
      send_finished();
      return;
    }
    if (descriptor == listener_) {
      accept_all();
      return;
    }
    const auto found = connections_.find(descriptor);
    if (found == connections_.end()) return;
    Connection& connection = found->second;
    // Whatever goes wrong with one connection (memory, above all) ends it
    // alone.
    try {
      if (connection.phase == Phase::writing && (event.events & EPOLLOUT) != 0) {
        write_on(connection);
      } else if (connection.phase == Phase::reading || connection.phase == Phase::draining) {
        read_on(connection);
      } else if ((event.events & (EPOLLERR | EPOLLHUP)) != 0) {
        drop(descriptor);
      }
    } catch (const std::exception&) {
      drop(descriptor);
    }
  }

  void accept_all() {
    while (true) {
      if (connections_.size() >= settings_.most_connections && !drop_longest_waiting()) {
        // Every connection is being answered; new ones wait in the
        // listening queue until one ends.
        epoll_ctl(epoll_, EPOLL_CTL_DEL, listener_, nullptr);
        listening_paused_ = true;
        return;
      }
      const int descriptor = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (descriptor < 0) {
        // Out of descriptors: make room for the next time round.
        if (errno == EMFILE || errno == ENFILE) drop_longest_waiting();
        return;
      }
      // An answer goes out in one write, and without this Nagle's
      // algorithm and delayed acknowledgements hold it ~40 ms.
      const int yes = 1;
      setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
      Connection& connection = connections_[descriptor];
      connection.descriptor = descriptor;
      connection.serial = ++serial_;
      connection.reader = RequestReader(settings_.limits);
      connection.since = Clock::now();
      watch(connection, EPOLLIN);
    }
  }

  // Drops the connection that has waited longest for its request; false
  // when every connection is being answered.
  bool drop_longest_waiting() {
    const Connection* longest = nullptr;
    for (const auto& [descriptor, connection] : connections_) {
      if (connection.phase != Phase::reading && connection.phase != Phase::draining) continue;
      if (longest == nullptr || connection.since < longest->since) longest = &connection;
    }
    if (longest == nullptr) return false;
    drop(longest->descriptor);
    return true;
  }

  void drop(int descriptor) {
    const auto found = connections_.find(descriptor);
    if (found == connections_.end()) return;
    held_bytes_ -= found->second.held;
    if (found->second.watched != 0) epoll_ctl(epoll_, EPOLL_CTL_DEL, descriptor, nullptr);
    close(descriptor);
    connections_.erase(found);
    if (listening_paused_ && !stopping_) {
      add_to_epoll(listener_, EPOLLIN);
      listening_paused_ = false;
    }
  }

  void read_on(Connection& connection) {
    std::array<char, read_size> bytes{};
    while (true) {
      const ssize_t count = recv(connection.descriptor, bytes.data(), bytes.size(), 0);
      if (count == 0 || (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        drop(connection.descriptor);  // the client has gone
        return;
      }
      if (count < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (connection.phase == Phase::draining) {
        connection.drained += static_cast<std::size_t>(count);
        if (connection.drained > most_drained_bytes) {
          drop(connection.descriptor);
          return;
        }
        continue;
      }
      connection.reader.add(std::string_view(bytes.data(), static_cast<std::size_t>(count)));
      account(connection);
      if (!connection.request_started && connection.reader.started()) {
        connection.request_started = true;
        connection.request_began = Clock::now();
      }
      if (held_bytes_ > settings_.most_held_bytes) {
        refuse(connection, 503, text::too_busy);
        return;
      }
      if (take_request(connection)) return;
      if (connection.reader.wants_continue()) {
        connection.reader.continue_sent();
        static_cast<void>(
            send(connection.descriptor, continue_line.data(), continue_line.size(), MSG_NOSIGNAL));
      }
    }
  }

  // Hands a complete request to a worker, or answers a refused one; false
  // while the request is still arriving.
  bool take_request(Connection& connection) {
    switch (connection.reader.state()) {
      case RequestReader::State::waiting:
        return false;
      case RequestReader::State::refused: {
        const RequestRefusal refusal = connection.reader.refusal();
        refuse(connection, refusal.status, refusal.message);
        return true;
      }
      case RequestReader::State::complete:
        break;
    }
    auto request = std::make_shared<HttpRequest>(connection.reader.take());
    connection.phase = Phase::working;
    connection.since = Clock::now();
    connection.request_bytes = request->body.size() + request->target.size();
    account(connection);
    watch(connection, 0);
    static_cast<void>(workers_->submit(
        [this, request, descriptor = connection.descriptor, serial = connection.serial] {
          if (stopping_) return;
          answer(*request, descriptor, serial);
        }));
    return true;
  }

  // Runs on a worker.
  void answer(const HttpRequest& request, int descriptor, std::uint64_t serial) {
    const bool keep_alive = request.keeps_alive();
    const ConnectionHeader connection_header = !keep_alive ? ConnectionHeader::close
                                               : request.minor_version == 0
                                                   ? ConnectionHeader::keep_alive
                                                   : ConnectionHeader::none;
    std::string bytes;
    try {
      bytes = response_bytes(handled(request), request.method == "HEAD", connection_header);
    } catch (const std::exception&) {
      bytes.clear();  // the loop sends what it can without memory: nothing, and closes
    }
    try {
      const std::lock_guard<std::mutex> lock(finished_mutex_);
      finished_.push_back({descriptor, serial, std::move(bytes), keep_alive});
    } catch (const std::exception&) {
      return;  // the work deadline ends the connection
    }
    wake();
  }

  HttpResponse handled(const HttpRequest& request) const {
    try {
      return handler_(request);
    } catch (const std::bad_alloc&) {
      return refusal_(503, messages::out_of_memory);
    } catch (...) {
      return refusal_(500, text::internal_failure);
    }
  }

  void send_finished() {
    std::vector<Finished> finished;
    {
      const std::lock_guard<std::mutex> lock(finished_mutex_);
      finished.swap(finished_);
    }
    for (Finished& answer : finished) {
      const auto found = connections_.find(answer.descriptor);
      if (found == connections_.end() || found->second.serial != answer.serial) continue;
      Connection& connection = found->second;
      try {
        if (answer.bytes.empty()) {
          drop(connection.descriptor);
          continue;
        }
        connection.request_bytes = 0;
        start_output(connection, std::move(answer.bytes), !answer.keep_alive);
      } catch (const std::exception&) {
        drop(answer.descriptor);
      }
    }
  }

  void refuse(Connection& connection, int status, std::string_view message) {
    // The rest of the request is never read; what was is let go.
    connection.reader = RequestReader(settings_.limits);
    start_output(connection,
                 response_bytes(refusal_(status, message), false, ConnectionHeader::close), true);
  }

  void start_output(Connection& connection, std::string bytes, bool close_after) {
    connection.output = std::move(bytes);
    connection.sent = 0;
    connection.close_after_output = close_after;
    connection.phase = Phase::writing;
    connection.since = Clock::now();
    account(connection);
    write_on(connection);
  }

  void write_on(Connection& connection) {
    while (connection.sent < connection.output.size()) {
      const ssize_t count = send(connection.descriptor, connection.output.data() + connection.sent,
                                 connection.output.size() - connection.sent, MSG_NOSIGNAL);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        watch(connection, EPOLLOUT);
        return;
      }
      if (count <= 0) {
        drop(connection.descriptor);
        return;
      }
      connection.sent += static_cast<std::size_t>(count);
    }
    connection.output = std::string();
    connection.sent = 0;
    account(connection);
    connection.since = Clock::now();
    if (connection.close_after_output) {
      // What the client still sends is read and dropped for a moment, so
      // that it reads the answer before the connection closes.
      shutdown(connection.descriptor, SHUT_WR);
      connection.phase = Phase::draining;
      watch(connection, EPOLLIN);
      return;
    }
    connection.phase = Phase::reading;
    connection.request_started = connection.reader.started();
    connection.request_began = connection.since;
    // A request that came in behind the last one is answered at once.
    if (take_request(connection)) return;
    watch(connection, EPOLLIN);
  }

  // Ends the connections whose deadline has passed.
  void sweep() {
    const Clock::time_point now = Clock::now();
    std::vector<int> late_requests;
    std::vector<int> ended;
    for (const auto& [descriptor, connection] : connections_) {
      const auto waited = now - connection.since;
      switch (connection.phase) {
        case Phase::reading:
          if (connection.request_started) {
            if (now - connection.request_began > settings_.request_timeout) {
              late_requests.push_back(descriptor);
            }
          } else if (waited > settings_.idle_timeout) {
            ended.push_back(descriptor);
          }
          break;
        case Phase::working:
          if (waited > settings_.work_timeout) ended.push_back(descriptor);
          break;
        case Phase::writing:
          if (waited > settings_.write_timeout) ended.push_back(descriptor);
          break;
        case Phase::draining:
          if (waited > drain_time) ended.push_back(descriptor);
          break;
      }
    }
    for (const int descriptor : ended) drop(descriptor);
    const int seconds = static_cast<int>(
        std::chrono::duration_cast<std::chrono::seconds>(settings_.request_timeout).count());
    for (const int descriptor : late_requests) {
      const auto found = connections_.find(descriptor);
      if (found == connections_.end()) continue;
      try {
        refuse(found->second, 408, text::request_timed_out(seconds));
      } catch (const std::exception&) {
        drop(descriptor);
      }
    }
  }

  HttpHandler handler_;
  RefusalAnswer refusal_;
  HttpServerSettings settings_;
  int listener_ = -1;
  int epoll_ = -1;
  int wake_ = -1;
  bool listening_paused_ = false;
  std::atomic<bool> stopping_{false};
  std::unordered_map<int, Connection> connections_;
  std::uint64_t serial_ = 0;
  std::size_t held_bytes_ = 0;
  ThreadPool* workers_ = nullptr;
  std::mutex finished_mutex_;
  std::vector<Finished> finished_;
};

HttpServer::HttpServer(HttpHandler handler, RefusalAnswer refusal,
                       const HttpServerSettings& settings)
    : loop_(std::make_unique<Loop>(std::move(handler), std::move(refusal), settings)) {}

HttpServer::~HttpServer() = default;

ListenAddress HttpServer::bind(const std::string& host, int port) {
  return loop_->bind(host, port);
}

void HttpServer::run() { loop_->run(); }

void HttpServer::stop() { loop_->stop(); }

}  // namespace tractus::cli
