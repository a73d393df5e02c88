// `tractus serve` as a process, tried as a hostile page or a careless
// client would: every malformed, foreign or oversized request gets its
// status and a message while the server goes on; a chunked body beyond
// the limit is refused as it arrives; slow and idle clients leave others
// answered; and the command says where it listens, and why it cannot.
#include "serve_process.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "raw_http_client.hpp"

namespace tractus::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using namespace std::chrono_literals;
using namespace std::string_literals;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

// 16 bytes long, which is why a NUL put straight after it is expected at offset 16, and why the
// chunked copy below splits it into 4 and 12 bytes.
const std::string analyse_aa = R"({"preset": "AA"})";

// Fractional milliseconds on the steady clock, so a change of the system time does not disturb the
// limits checked against it.
double elapsed_ms(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// One request and the answer it must get. The test sends `request` as it stands, compares `status`
// and `allow` exactly, and looks for `message` somewhere within the error text.
struct Hostile {
  const char* name;
  // A std::string and not a C string, since one request holds a NUL byte that would cut a C string
  // short.
  std::string request;
  int status;
  std::string message;  // part of the error; empty for a HEAD
  // The expected Allow header, which the 405 rows set; the other rows expect it to read as empty.
  const char* allow = "";
};

// Builds the table anew on each call. The helpers make requests that are sound but for one thing;
// where the framing or the Host line itself is what is tried, the bytes are written out by hand.
// Offsets in the messages count from the start of the body: in {"text": "AA \xff"} the opening
// quote of the value is at 9, so the bad byte is at 13.
std::vector<Hostile> hostile_requests() {
  // U+FFFD, the replacement character, in UTF-8. The messages must show it in place of the bytes
  // that could not be decoded, so that the error text is itself valid UTF-8.
  const std::string fffd = "\xEF\xBF\xBD";
  const std::string host = "Host: 127.0.0.1\r\n";
  return {
      // Bytes in the path that are not UTF-8.
      {"GET /%ff", get_request("/%ff"), 404, "no page or API at '/" + fffd + "'"},
      {"POST /%c3", post_request("/%c3", "{}"), 404, "'/" + fffd + "'"},
      {"GET /api/%80", get_request("/api/%80"), 404, "'/api/" + fffd + "'"},
      {"HEAD /x%fe", "HEAD /x%fe HTTP/1.1\r\n" + host + "\r\n", 404, ""},
      {"raw 0xFF in the path", "GET /\xff HTTP/1.1\r\n" + host + "\r\n", 400, "the byte 0xFF"},
      {"bad percent", get_request("/api/%zz"), 400, "two hex digits"},
      {"query not UTF-8", get_request("/api/presets?speaker=%ff"), 400, "'" + fffd + "'"},
      // Bodies that are not JSON text.
      {"key not UTF-8", post_request("/api/analyse", "{\"\xff\": 1}"), 400,
       "the byte 0xFF at offset 2 is not UTF-8"},
      {"text not UTF-8", post_request("/api/say", "{\"text\": \"AA \xff\"}"), 400,
       "0xFF at offset 13"},
      {"voice not UTF-8", post_request("/api/say", "{\"text\": \"AA\", \"voice\": \"\xfe\"}"), 400,
       "0xFE"},
      {"score not UTF-8", post_request("/api/synth", "{\"description\": \"\xc3(\"}"), 400, "0xC3"},
      {"a BOM cut short", post_request("/api/analyse", "\xef\xbb" + analyse_aa), 400,
       "0xEF at offset 0"},
      {"NUL after JSON", post_request("/api/analyse", analyse_aa + "\0junk"s), 400,
       "NUL byte at offset 16"},
      {"text after JSON", post_request("/api/analyse", analyse_aa + " junk"), 400,
       "malformed JSON"},
      // Requests another site's page can send without asking first.
      {"text/plain POST",
       post_request("/api/fit", R"({"formants": [700, 1200, 2600]})", "text/plain"), 415,
       "'text/plain'"},
      {"form POST", post_request("/api/analyse", analyse_aa, "application/x-www-form-urlencoded"),
       415, "Content-Type: application/json"},
      {"POST without a type", post_request("/api/analyse", analyse_aa, ""), 415, "has none"},
      {"foreign Origin",
       post_request("/api/analyse", analyse_aa, "application/json",
                    "Origin: http://evil.example\r\n"),
       403, "Origin 'http://evil.example'"},
      {"cross-site GET", get_request("/api/speakers", "Sec-Fetch-Site: cross-site\r\n"), 403,
       "cross-site"},
      {"rebound Host", "GET /api/speakers HTTP/1.1\r\nHost: attacker.example:8080\r\n\r\n", 403,
       "'attacker.example:8080' is not a name of this server"},
      {"rebound Host, page", "GET / HTTP/1.1\r\nHost: attacker.example\r\n\r\n", 403,
       "--allow-host"},
      // Wrong methods, and methods without a body that must not wait for one.
      {"DELETE", "DELETE /api/analyse HTTP/1.1\r\n" + host + "\r\n", 405,
       "'/api/analyse' answers POST, not DELETE", "POST"},
      {"GET of a POST route", get_request("/api/fit"), 405, "answers POST", "POST"},
      {"POST to the page", post_request("/", "{}"), 405, "answers GET and HEAD, not POST",
       "GET, HEAD"},
      {"PUT without a body", "PUT /api/analyse HTTP/1.1\r\n" + host + "\r\n", 405, "not PUT",
       "POST"},
      {"PATCH without a body", "PATCH /api/presets HTTP/1.1\r\n" + host + "\r\n", 405,
       "GET, HEAD and POST, not PATCH", "GET, HEAD, POST"},
      {"OPTIONS", "OPTIONS /api/say HTTP/1.1\r\n" + host + "\r\n", 405, "not OPTIONS", "POST"},
      // Malformed framing.
      {"no request line", "HELLO\r\n\r\n", 400, "METHOD /path HTTP/1.1"},
      {"HTTP/2.0", "GET / HTTP/2.0\r\n" + host + "\r\n", 505, "HTTP/1.1"},
      {"no Host", "GET / HTTP/1.1\r\n\r\n", 400, "Host header"},
      {"two lengths",
       "POST /api/analyse HTTP/1.1\r\n" + host + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}",
       400, "more than one"},
      {"length and chunked",
       "POST /api/analyse HTTP/1.1\r\n" + host +
           "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n{}",
       400, "not both"},
      {"gzip coding", "POST /api/analyse HTTP/1.1\r\n" + host + "Transfer-Encoding: gzip\r\n\r\n",
       501, "'gzip'"},
      {"bad length", "POST /api/analyse HTTP/1.1\r\n" + host + "Content-Length: 12x\r\n\r\n{}", 400,
       "whole number"},
      {"bad chunk",
       "POST /api/analyse HTTP/1.1\r\n" + host +
           "Transfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n",
       400, "chunked body"},
      {"100 MB length",
       "POST /api/analyse HTTP/1.1\r\n" + host +
           "Content-Type: application/json\r\nContent-Length: 104857600\r\n\r\n",
       413, "larger than 1 MB"},
      {"odd Expect", "POST /api/analyse HTTP/1.1\r\n" + host + "Expect: teapot\r\n\r\n", 417,
       "100-continue"},
      {"100 KB header", get_request("/", "X-Big: " + std::string(100000, 'a') + "\r\n"), 431,
       "16 KB"},
      {"20 KB path", get_request("/"s + std::string(20000, 'a')), 414, "8 KB"},
      {"control byte in a header", get_request("/", "X-Bell: \a\r\n"), 400, "0x07"},
  };
}

// Sends the whole table to one server process, each request on a connection of its own, and then
// repeats the request it began with. A request that ended the process or left it in another state
// would show in a later row or in that last comparison.
TEST(Serve, HostileRequestsAreAnsweredAndTheServerGoesOn) {
  ServeProcess server;
  ASSERT_NE(server.port(), 0) << server.printed();
  // Kept as the reference: the same request must get the same body after the whole table has been
  // sent.
  const RawAnswer first = exchange(server.port(), post_request("/api/analyse", analyse_aa));
  ASSERT_EQ(first.status, 200) << first.failure;

  for (const Hostile& hostile : hostile_requests()) {
    const Clock::time_point start = Clock::now();
    // An answer to HEAD has no body, so the checks on the error text are left out for it; status
    // and headers are still compared.
    const bool head = hostile.request.starts_with("HEAD ");
    const RawAnswer answer = exchange(server.port(), hostile.request, 5s);
    // Stops the test at the request that ended the server, since the rows after it would fail for
    // that reason alone. The message then carries what the server wrote on stderr.
    ASSERT_TRUE(server.running()) << hostile.name << " ended the server: " << server.stop();
    EXPECT_EQ(answer.status, hostile.status) << hostile.name << ": " << answer.failure;
    // At once: nothing waits for a body that is not coming.
    EXPECT_LT(elapsed_ms(start), 2000.0) << hostile.name;
    EXPECT_EQ(answer.header("content-type"), "application/json; charset=utf-8") << hostile.name;
    EXPECT_EQ(answer.header("allow"), hostile.allow) << hostile.name;
    // The JSON library begins its exception texts with "[json.exception", so finding that here
    // would mean an internal error had reached the client through a header.
    for (const auto& [name, value] : answer.headers) {
      EXPECT_THAT(name + value, Not(HasSubstr("json.exception"))) << hostile.name;
      EXPECT_THAT(name, Not(HasSubstr("exception"))) << hostile.name;
    }
    if (head) continue;
    // The message is JSON, so it is UTF-8 whatever the request held.
    const Json error = Json::parse(answer.body, nullptr, false);
    // With exceptions turned off, a body that does not parse gives a discarded value, which is not
    // an object, so it fails here with the body printed and does not throw.
    ASSERT_TRUE(error.is_object() && error.contains("error"))
        << hostile.name << ": " << answer.body;
    EXPECT_THAT(error["error"].get<std::string>(), HasSubstr(hostile.message)) << hostile.name;
  }
  const RawAnswer after = exchange(server.port(), post_request("/api/analyse", analyse_aa));
  EXPECT_EQ(after.status, 200);
  EXPECT_EQ(after.body, first.body);
  EXPECT_EQ(server.stop(), "");  // nothing on stderr
}

// Sends `total` bytes of a chunked body in 64 KB chunks, reading whenever
// the server has something to say; returns the answer and the body bytes
// sent before it came.
std::pair<RawAnswer, std::size_t> send_chunked(RawConnection& connection, std::size_t total) {
  // Spaces are allowed ahead of a JSON value, so the size of the body is what there is to refuse,
  // not its first bytes.
  const std::string chunk_data(std::size_t{64} * 1024, ' ');
  // Chunk sizes are in hexadecimal: 10000 is 65536, the 64 KB of the data without its line ends.
  const std::string chunk = "10000\r\n" + chunk_data + "\r\n";
  connection.send(
      "POST /api/analyse HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
      "Transfer-Encoding: chunked\r\n\r\n");
  std::size_t sent = 0;
  while (sent < total) {
    // Waits for room to send and for an answer together; a client that only wrote would not notice
    // a refusal that comes midway.
    pollfd wanted{connection.descriptor(), POLLIN | POLLOUT, 0};
    // Leaves the loop as soon as there is something to read, on an error or hang-up, or when
    // nothing has moved for 5 seconds.
    if (poll(&wanted, 1, 5000) <= 0 || (wanted.revents & (POLLIN | POLLERR | POLLHUP)) != 0) break;
    // MSG_DONTWAIT makes a full socket buffer return EAGAIN, which leads back to poll and its look
    // for an answer. MSG_NOSIGNAL turns a write to a closed connection into an error, where
    // SIGPIPE would end the test program.
    const ssize_t count =
        ::send(connection.descriptor(), chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (count < 0) {
      if (errno == EAGAIN) continue;
      break;
    }
    // A part chunk is finished before the next, whole, one.
    if (static_cast<std::size_t>(count) < chunk.size() &&
        !connection.send(std::string_view(chunk).substr(static_cast<std::size_t>(count)))) {
      break;
    }
    // Counts body data without the size lines, and a chunk once it has been handed over whole, so
    // this compares directly with `total`.
    sent += chunk_data.size();
  }
  // The empty chunk that ends a body. After an early break it is left out, as the body was not
  // finished.
  if (sent >= total) connection.send("0\r\n\r\n");
  return {connection.read_answer(10s), sent};
}

// Offers 8 MB against a 1 MB limit and checks three things: the refusal, that it came before the
// whole body was sent, and that the server's memory did not grow by the size of the body. A small
// chunked body then shows that chunking as such is accepted.
TEST(Serve, AChunkedBodyBeyondTheLimitIsRefusedAsItArrives) {
  ServeProcess server;
  ASSERT_NE(server.port(), 0) << server.printed();
  // Read before the connection is opened, so that the difference covers the whole transfer.
  const double resident_before = server.resident_mb();
  // 8388608 bytes, or 128 chunks of 64 KB. It has to be well above what the socket buffers can
  // hold, or the client could finish sending before the refusal reached it.
  constexpr std::size_t total = std::size_t{8} << 20;
  RawConnection connection(server.port());
  const Clock::time_point start = Clock::now();
  const auto [answer, sent] = send_chunked(connection, total);
  const double took_ms = elapsed_ms(start);
  const double resident_after = server.resident_mb();
  EXPECT_EQ(answer.status, 413) << answer.failure;
  EXPECT_THAT(answer.body, HasSubstr("larger than 1 MB"));
  // The answer came before the client had sent it all: the server did not
  // read on to the end.
  EXPECT_LT(sent, total);
  // The bound equals the size of the body offered: a server that stored all of it would grow by
  // about that much.
  EXPECT_LT(resident_after - resident_before, 8.0);
  std::printf("8 MB chunked: 413 after %.1f ms, %.2f MB sent; server resident %.1f -> %.1f MB\n",
              took_ms, static_cast<double>(sent) / (1 << 20), resident_before, resident_after);

  // A chunked body within the limit is read as a sized one is.
  const std::string chunked_aa =
      "POST /api/analyse HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
      "Transfer-Encoding: chunked\r\n\r\n4\r\n{\"pr\r\nc\r\neset\": \"AA\"}\r\n0\r\n\r\n";
  // The chunks hold 4 and 12 (hexadecimal c) bytes and split the word "preset". Joined they are
  // exactly analyse_aa, so the two bodies must be equal.
  EXPECT_EQ(exchange(server.port(), chunked_aa).body,
            exchange(server.port(), post_request("/api/analyse", analyse_aa)).body);
  EXPECT_TRUE(server.running());
}

// Each trickling client sends its request a byte at a time, 10 bytes a
// second; the idle ones send nothing.
TEST(Serve, SlowAndIdleClientsLeaveOthersAnswered) {
  ServeProcess server;
  ASSERT_NE(server.port(), 0) << server.printed();
  constexpr int idle_count = 300;
  constexpr int trickling_count = 30;
  // Held by pointer because a RawConnection can be neither copied nor moved, which a growing
  // vector would need of its elements.
  std::vector<std::unique_ptr<RawConnection>> idle;
  std::vector<std::unique_ptr<RawConnection>> trickling;
  for (int k = 0; k < idle_count; ++k) {
    idle.push_back(std::make_unique<RawConnection>(server.port()));
  }
  for (int k = 0; k < trickling_count; ++k) {
    trickling.push_back(std::make_unique<RawConnection>(server.port()));
  }
  // The padding alone is 200 bytes, 20 seconds at this pace, so none of these requests is complete
  // within the 4 seconds measured.
  const std::string slow_request =
      get_request("/api/speakers", "X-Slow: " + std::string(200, 'a') + "\r\n");
  // Read by the sending thread before each round, so it stops after the round it is in.
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    // Sends the same byte on every trickling connection before the pause, so they advance
    // together, about one byte per 100 ms.
    for (std::size_t k = 0; k < slow_request.size() && !done; ++k) {
      for (auto& connection : trickling) connection->send(slow_request.substr(k, 1));
      std::this_thread::sleep_for(100ms);
    }
  });
  std::vector<double> times;
  // With 200 ms of rest after each request, 4 seconds leave room for about 20 measurements at
  // most.
  const Clock::time_point end = Clock::now() + std::chrono::seconds(4);
  while (Clock::now() < end) {
    const Clock::time_point start = Clock::now();
    const RawAnswer answer = exchange(server.port(), post_request("/api/analyse", analyse_aa), 10s);
    // Taken before the sleep, so the rest between requests is not counted.
    times.push_back(elapsed_ms(start));
    EXPECT_EQ(answer.status, 200) << answer.failure;
    std::this_thread::sleep_for(200ms);
  }
  // Set before the join, which would otherwise last until the slow request had been sent to its
  // end. The join must come ahead of the ASSERT below: a failed ASSERT returns from the test, and
  // destroying a thread not yet joined ends the program.
  done = true;
  trickle.join();
  // Sorted so that the middle element is the median and the last one the slowest.
  std::sort(times.begin(), times.end());
  ASSERT_FALSE(times.empty());
  std::printf(
      "with %d trickling and %d idle connections: %zu analyses, median %.2f ms, slowest %.2f ms\n",
      trickling_count, idle_count, times.size(), times[times.size() / 2], times.back());
  // Applies to the slowest request, not the median, so a single one held up behind the slow
  // clients is enough to fail.
  EXPECT_LT(times.back(), 3000.0);
}

// Follows one connection through a page, a refused request, a HEAD, a GET and two requests sent
// together, up to the close it asks for. Answers are read in the order of the requests; one left
// unread would be taken for the answer to the next.
TEST(Serve, OneConnectionCarriesManyRequests) {
  ServeProcess server;
  ASSERT_NE(server.port(), 0) << server.printed();
  RawConnection connection(server.port());
  const std::string page = get_request("/");
  // The comma operator sends first and then yields the answer, so the result can be const.
  const RawAnswer page_answer = (connection.send(page), connection.read_answer(5s));
  EXPECT_EQ(page_answer.status, 200);
  EXPECT_THAT(page_answer.header("content-security-policy"), HasSubstr("default-src 'self'"));
  EXPECT_THAT(page_answer.header("content-security-policy"), HasSubstr("frame-ancestors 'none'"));
  EXPECT_EQ(page_answer.header("x-content-type-options"), "nosniff");

  // A refused request that was read whole leaves the connection open.
  connection.send(post_request("/api/analyse", R"({"preset": "ZZ"})"));
  EXPECT_EQ(connection.read_answer(5s).status, 400);
  connection.send("HEAD /api/speakers HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  // `true` says that no body follows. The Content-Length of a HEAD answer gives the size a GET
  // would send, and waiting for those bytes would run into the timeout.
  const RawAnswer head = connection.read_answer(5s, true);
  EXPECT_EQ(head.status, 200);
  const RawAnswer got = (connection.send(get_request("/api/speakers")), connection.read_answer(5s));
  // HEAD must announce the length that the GET really delivers.
  EXPECT_EQ(head.header("content-length"), std::to_string(got.body.size()));

  // Two requests in one write are answered in turn.
  connection.send(post_request("/api/analyse", analyse_aa) + get_request("/style.css"));
  const RawAnswer analysed = connection.read_answer(5s);
  const RawAnswer style = connection.read_answer(5s);
  EXPECT_EQ(analysed.status, 200);
  EXPECT_EQ(analysed.header("cache-control"), "no-store");
  // Compares the eight characters of "text/css" and leaves out any charset that follows.
  EXPECT_EQ(style.header("content-type").substr(0, 8), "text/css");

  // Connection: close is honoured, and a framing refusal closes.
  connection.send(get_request("/api/speakers", "Connection: close\r\n"));
  EXPECT_EQ(connection.read_answer(5s).header("connection"), "close");
  EXPECT_TRUE(connection.closed_within(2s));
  // A second connection, as the first is closed by now. The request lacks its Host header, and the
  // server must close without having been asked to.
  RawConnection refused(server.port());
  refused.send("GET / HTTP/1.1\r\n\r\n");
  EXPECT_EQ(refused.read_answer(5s).status, 400);
  EXPECT_TRUE(refused.closed_within(2s));
}

// The name given on the command line is accepted as Host and in an Origin, beside the loopback
// names. An Origin must still agree with the Host of the same request.
TEST(Serve, AllowHostLetsANameIn) {
  ServeProcess server({"--allow-host", "tractus.test"});
  ASSERT_NE(server.port(), 0) << server.printed();
  const std::string port = std::to_string(server.port());
  // Writes the request out by hand because post_request always sends Host 127.0.0.1. An empty
  // `origin` leaves that header out, as a client other than a browser would.
  const auto with_host = [&](const std::string& host, const std::string& origin) {
    std::string request = "POST /api/analyse HTTP/1.1\r\nHost: " + host + ":" + port +
                          "\r\nContent-Type: application/json\r\nContent-Length: " +
                          std::to_string(analyse_aa.size()) + "\r\n";
    if (!origin.empty()) request += "Origin: " + origin + "\r\n";
    return exchange(server.port(), request + "\r\n" + analyse_aa).status;
  };
  EXPECT_EQ(with_host("tractus.test", ""), 200);
  EXPECT_EQ(with_host("tractus.test", "http://tractus.test:" + port), 200);
  EXPECT_EQ(with_host("localhost", "http://localhost:" + port), 200);
  EXPECT_EQ(with_host("other.test", ""), 403);
  // Both names are accepted as hosts, yet the page's origin is not the host it calls, so it counts
  // as another site.
  EXPECT_EQ(with_host("localhost", "http://tractus.test:" + port), 403);
}

// Starts the tool once for each form of host. The address printed must be one that can be opened
// from this machine, with IPv6 in brackets, and a warning must appear exactly for the hosts that
// mean every address.
TEST(Serve, SaysWhereItListensAndWarnsBeyondTheLoopback) {
  struct Case {
    const char* host;
    // Has to match the whole of stdout, hence the .* around the shorter patterns; the unescaped
    // dot that closes the first one can take the newline.
    const char* printed;  // a regular expression
    bool warned;
  };
  const std::vector<Case> cases{
      {"127.0.0.1", R"(tractus serve: listening on http://127\.0\.0\.1:[0-9]+/ \(Ctrl-C stops\).)",
       false},
      {"localhost", R"(.*listening on http://(127\.0\.0\.1|\[::1\]):[0-9]+/ .*)", false},
      {"::1", R"(.*listening on http://\[::1\]:[0-9]+/ .*)", false},
      {"[::1]", R"(.*listening on http://\[::1\]:[0-9]+/ .*)", false},
      {"", R"(.*listening on http://(127\.0\.0\.1|\[::1\]):[0-9]+/ .*)", false},
      {"0",
       R"(.*listening on every address, port [0-9]+; from this machine: )"
       R"(http://127\.0\.0\.1:[0-9]+/ .*)",
       true},
      {"0.0.0.0", R"(.*listening on every address, port [0-9]+.*)", true},
      {"::", R"(.*every address.*http://\[::1\]:[0-9]+/ .*)", true},
  };
  for (const Case& c : cases) {
    const ServeRun run = run_serve_for({"--port", "0", "--host", c.host}, 10s);
    // run_serve_for leaves -1 when it had to end the server itself; any other value means the
    // server gave up on its own.
    EXPECT_EQ(run.status, -1) << c.host << ": " << run.err;  // still serving
    EXPECT_THAT(run.out, MatchesRegex(c.printed)) << c.host;
    // Without a warning stderr must be quite empty, so an unrelated message fails the loopback
    // cases too.
    if (c.warned) {
      EXPECT_THAT(run.err, HasSubstr("warning: "));
      EXPECT_THAT(run.err, HasSubstr("is not a loopback address: other machines can reach"))
          << c.host;
    } else {
      EXPECT_EQ(run.err, "") << c.host;
    }
  }
}

TEST(Serve, APortItCannotHaveIsRefusedWithTheReason) {
  // Holds its port for the whole test; were it stopped earlier, the first case could listen there.
  ServeProcess holder;
  ASSERT_NE(holder.port(), 0) << holder.printed();
  const std::string port = std::to_string(holder.port());
  struct Case {
    std::vector<std::string> arguments;
    const char* reason;
  };
  const std::vector<Case> cases{
      {{"--port", port},
       "the port is in use (by another program, or another tractus serve); "
       "--port 0 takes any free port"},
      {{"--port", "0", "--host", "no-such-host.invalid"},
       "not an address, nor a name this machine can resolve"},
      {{"--port", "0", "--host", "192.0.2.1"}, "this machine has no such address"},
  };
  for (const Case& c : cases) {
    const ServeRun run = run_serve_for(c.arguments, 10s);
    // The tool's own exit status: -1 would mean that it was still serving, and 127 that it could
    // not be started.
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_THAT(run.err, HasSubstr("cannot listen on ")) << c.arguments.back();
    EXPECT_THAT(run.err, HasSubstr(c.reason)) << c.arguments.back();
  }
}

}  // namespace
}  // namespace tractus::cli
