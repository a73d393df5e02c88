// The HTTP server's own rules, with a handler of the test's: deadlines end
// idle and slow connections without holding up anyone else, a handler that
// fails gets its client a 5xx without the failure's text, and the caps on
// connections and held bytes keep a flood from taking the memory.
#include "http_server.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "raw_http_client.hpp"

namespace tractus::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Makes a response from a status and a text. The handler uses it below, and the server is given it
// as its second function.
HttpResponse plain(int status, std::string_view text) {
  return {status, {{"Content-Type", "text/plain"}}, std::string(text)};
}

// The three failing paths throw an ordinary exception, a failed allocation and an int. The int
// does not derive from std::exception, so a catch of that type alone would miss it. The body size
// in the answer shows that the request's body reached the handler.
HttpResponse test_handler(const HttpRequest& request) {
  if (request.path == "/throw") throw std::runtime_error("secret internal detail");
  if (request.path == "/memory") throw std::bad_alloc();
  if (request.path == "/int") throw 7;
  return plain(200, "answer to " + request.path + " with " + std::to_string(request.body.size()));
}

// Runs a server on its own thread for the length of a test. It binds before the thread starts, so
// the port is known once the constructor returns.
class TestServer {
 public:
  explicit TestServer(const HttpServerSettings& settings) : server_(test_handler, plain, settings) {
    // Port 0 lets the system choose a free port, and bind returns the one chosen, so tests do not
    // collide on a fixed number.
    port_ = server_.bind("127.0.0.1", 0).port;
    // The thread keeps a pointer to this object, which is why copying is deleted below.
    thread_ = std::thread([this] { server_.run(); });
  }
  ~TestServer() {
    // stop() has to come before join(), which waits for run() to return. The join is needed too,
    // as destroying a thread that is still joinable ends the program.
    server_.stop();
    thread_.join();
  }
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;
  [[nodiscard]] int port() const { return port_; }

 private:
  HttpServer server_;
  int port_ = 0;
  std::thread thread_;
};

HttpServerSettings quick_deadlines() {
  HttpServerSettings settings;
  // The idle deadline is shorter than the request deadline, so the test can tell which of the two
  // ended a connection.
  settings.idle_timeout = 300ms;
  settings.request_timeout = 1000ms;
  settings.workers = 2;
  return settings;
}

TEST(HttpServer, DeadlinesEndIdleAndSlowConnections) {
  const TestServer server(quick_deadlines());
  // This connection never sends a byte, so only the idle deadline can end it; the two below have
  // begun a request.
  RawConnection idle(server.port());
  RawConnection trickling(server.port());
  RawConnection half_body(server.port());
  const Clock::time_point start = Clock::now();
  ASSERT_TRUE(trickling.send("GET /slow HTTP/1.1\r\nHost: h\r\n"));
  ASSERT_TRUE(
      half_body.send("POST /half HTTP/1.1\r\nHost: h\r\nContent-Length: 100\r\n\r\n0123456789"));
  // One header byte every 100 ms: each byte is on time, the request is not.
  std::thread trickle([&] {
    // Thirty bytes at 100 ms would last 3 s, well past the request deadline of 1 s. The loop ends
    // early once a send fails. From here until the join the test uses only EXPECT: a failed ASSERT
    // would return with the thread still joinable.
    for (int k = 0; k < 30 && trickling.send("X"); ++k) std::this_thread::sleep_for(100ms);
  });
  // Meanwhile others are answered at once.
  for (int k = 0; k < 5; ++k) {
    // Three unfinished connections are open against two workers, so these answers would not come
    // within their second if each open connection held a worker.
    const RawAnswer answer = exchange(server.port(), get_request("/quick"), 1s);
    EXPECT_EQ(answer.status, 200) << answer.failure;
  }
  EXPECT_TRUE(idle.closed_within(2s));
  const auto idle_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  // The clock was started after the connections were made, so the server's 300 ms may have begun a
  // little earlier; 250 leaves room for that. The 900 below does the same for the 1000 ms.
  EXPECT_GE(idle_ms.count(), 250);
  for (RawConnection* slow : {&trickling, &half_body}) {
    const RawAnswer late = slow->read_answer(3s);
    EXPECT_EQ(late.status, 408) << late.failure;
    EXPECT_THAT(late.body, HasSubstr("did not arrive whole within 1 s"));
    EXPECT_EQ(late.header("connection"), "close");
    EXPECT_TRUE(slow->closed_within(2s));
  }
  const auto slow_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  EXPECT_GE(slow_ms.count(), 900);
  trickle.join();
}

TEST(HttpServer, AFailingHandlerGetsItsClient5xxWithoutItsText) {
  HttpServerSettings settings;
  settings.workers = 2;
  const TestServer server(settings);
  struct Case {
    const char* path;
    int status;
    const char* message;
  };
  for (const Case& c : {Case{"/throw", 500, "could not answer"}, Case{"/int", 500, "could not"},
                        Case{"/memory", 503, "out of memory"}}) {
    const RawAnswer answer = exchange(server.port(), get_request(c.path));
    EXPECT_EQ(answer.status, c.status) << c.path << ": " << answer.failure;
    EXPECT_THAT(answer.body, HasSubstr(c.message));
    // The thrown text must not reach the client, neither in the body nor in a header.
    EXPECT_THAT(answer.body, Not(HasSubstr("secret")));
    for (const auto& [name, value] : answer.headers) {
      EXPECT_THAT(value, Not(HasSubstr("secret"))) << name;
      EXPECT_THAT(name, Not(HasSubstr("exception"))) << name;
    }
  }
  // Three requests have failed with two workers, so had each failure cost a worker, none would be
  // left to answer this one.
  EXPECT_EQ(exchange(server.port(), get_request("/after")).body, "answer to /after with 0");
}

TEST(HttpServer, ConnectionsBeyondTheCapDropTheLongestWaiting) {
  HttpServerSettings settings;
  settings.most_connections = 16;
  settings.workers = 2;
  const TestServer server(settings);
  std::vector<std::unique_ptr<RawConnection>> idle;
  // 40 connections against a cap of 16 mean that at least 24 must be dropped, and those opened
  // first have waited longest.
  for (int k = 0; k < 40; ++k) idle.push_back(std::make_unique<RawConnection>(server.port()));
  const RawAnswer answer = exchange(server.port(), get_request("/through"), 2s);
  EXPECT_EQ(answer.status, 200) << answer.failure;
  // The first ones made room.
  EXPECT_TRUE(idle.front()->closed_within(1s));
}

TEST(HttpServer, RequestsBeyondTheHeldBytesAreRefused) {
  HttpServerSettings settings;
  // The cap is 64 KB and the body 100 KB, so this single request goes beyond it. The answer is a
  // 503 for the server's load, not the 413 of a body over its own limit.
  settings.most_held_bytes = std::size_t{64} * 1024;
  settings.workers = 2;
  const TestServer server(settings);
  const std::string body(std::size_t{100} * 1024, 'x');
  const RawAnswer refused =
      exchange(server.port(), "POST /big HTTP/1.1\r\nHost: h\r\nContent-Length: " +
                                  std::to_string(body.size()) + "\r\n\r\n" + body);
  EXPECT_EQ(refused.status, 503) << refused.failure;
  EXPECT_THAT(refused.body, HasSubstr("too many unfinished requests"));
  // A small request is served straight after, so the refused one's bytes no longer count towards
  // the cap.
  const RawAnswer small =
      exchange(server.port(), "POST /small HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\n\r\nabc");
  EXPECT_EQ(small.body, "answer to /small with 3");
}

}  // namespace
}  // namespace tractus::cli
