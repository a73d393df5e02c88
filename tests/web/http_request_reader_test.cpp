// Requests read from a connection's bytes: the same request whether its
// bytes come at once or one by one, bodies sized or chunked, requests one
// behind another; and every malformed or oversized request refused with
// its status as soon as the bytes that show it arrive.
#include "http_request_reader.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace tractus::cli {
namespace {

using ::testing::HasSubstr;
using namespace std::string_literals;

// Feeds `bytes` in pieces of `piece` bytes (0: all at once).
RequestReader read_in_pieces(const std::string& bytes, std::size_t piece,
                             RequestLimits limits = {}) {
  RequestReader reader(limits);
  // Zero needs its own branch, since the loop below would never advance with it.
  if (piece == 0) {
    reader.add(bytes);
    return reader;
  }
  // Feeding stops once the reader leaves the waiting state, so a refusal has to come from the
  // bytes given up to then.
  for (std::size_t at = 0; at < bytes.size() && reader.state() == RequestReader::State::waiting;
       at += piece) {
    // substr cuts the last piece short where fewer than `piece` bytes remain.
    reader.add(std::string_view(bytes).substr(at, piece));
  }
  return reader;
}

TEST(RequestReader, ReadsTheSameRequestInAnyPieces) {
  struct Case {
    std::string bytes;
    std::string method;
    std::string path;
    HttpFields query;
    std::string body;
  };
  // Escapes are decoded in path and query: "fe%6Dale" is female, and "%2F" becomes a slash within
  // the path. In the query both '+' and "%20" are spaces, and a name without '=' has an empty
  // value. The chunk sizes are hex, so "A" announces the ten bytes ", chunked!" after the five of
  // "hello"; neither the extension nor the trailer reaches the body.
  const std::vector<Case> cases{
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n\r\n", "GET", "/", {}, ""},
      {"GET /api/presets?speaker=fe%6Dale&x=a+b%20c&flag HTTP/1.1\r\nHost: h\r\n\r\n",
       "GET",
       "/api/presets",
       {{"speaker", "female"}, {"x", "a b c"}, {"flag", ""}},
       ""},
      {"GET /%ff%2F HTTP/1.1\r\nHost: h\r\n\r\n", "GET", "/\xff/", {}, ""},
      {"POST /api/analyse HTTP/1.1\r\nHost: h\r\nContent-Length: 16\r\n\r\n{\"preset\": \"AA\"}",
       "POST",
       "/api/analyse",
       {},
       "{\"preset\": \"AA\"}"},
      // Chunked, with an extension, upper-case hex, a trailer and bare LF
      // line ends.
      {"POST /x HTTP/1.1\nHost: h\nTransfer-Encoding: Chunked\n\n"
       "5;name=value\r\nhello\r\nA\r\n, chunked!\r\n0\r\nX-Trailer: 1\r\n\r\n",
       "POST",
       "/x",
       {},
       "hello, chunked!"},
      // Empty lines left before a request line are skipped; HTTP/1.0 needs
      // no Host.
      {"\r\n\r\nHEAD /style.css HTTP/1.0\r\n\r\n", "HEAD", "/style.css", {}, ""},
      // PUT without a body is complete at its headers' end.
      {"PUT /api/analyse HTTP/1.1\r\nHost: h\r\n\r\n", "PUT", "/api/analyse", {}, ""},
  };
  for (const Case& c : cases) {
    // Pieces of 1 split every line end and escape between two calls, while 3 and 7 put the cuts at
    // other places. The result must not depend on them.
    for (const std::size_t piece : {0, 1, 3, 7}) {
      RequestReader reader = read_in_pieces(c.bytes, piece);
      ASSERT_EQ(reader.state(), RequestReader::State::complete)
          << c.bytes << " in pieces of " << piece << ": " << reader.refusal().message;
      const HttpRequest request = reader.take();
      EXPECT_EQ(request.method, c.method) << c.bytes;
      EXPECT_EQ(request.path, c.path) << c.bytes;
      EXPECT_EQ(request.query, c.query) << c.bytes;
      EXPECT_EQ(request.body, c.body) << c.bytes << " in pieces of " << piece;
      // take() hands the request over and readies the reader for the next one. As each case ends
      // with its request, no byte may be left that would count as a begun request.
      EXPECT_EQ(reader.state(), RequestReader::State::waiting);
      EXPECT_FALSE(reader.started());
    }
  }
}

TEST(RequestReader, HeadersAreFoundByTheirNameInAnyCase) {
  RequestReader reader;
  reader.add(
      "GET / HTTP/1.1\r\nHOST: Example:80\r\nContent-TYPE:   application/json  \r\n"
      "Connection: keep-alive, Close\r\n\r\n");
  ASSERT_EQ(reader.state(), RequestReader::State::complete);
  const HttpRequest request = reader.take();
  // An absent header is a null pointer, so this is asserted before the value is read through it.
  ASSERT_NE(request.header("host"), nullptr);
  EXPECT_EQ(*request.header("host"), "Example:80");
  // The spaces around a value are not part of it; those within it would stay.
  EXPECT_EQ(*request.header("content-type"), "application/json");
  EXPECT_EQ(request.header("origin"), nullptr);
  // Connection is a list whose entries are compared in any case, and close wins over the
  // keep-alive beside it.
  EXPECT_FALSE(request.keeps_alive());
}

TEST(RequestReader, KeepAliveFollowsTheVersionAndConnectionHeader) {
  struct Case {
    const char* head;
    bool keeps_alive;
  };
  // HTTP/1.1 keeps the connection unless told to close it, and HTTP/1.0 closes it unless told to
  // keep it. Each version is tried with and without the header that turns its default round.
  for (const Case& c : {Case{"GET / HTTP/1.1\r\nHost: h\r\n\r\n", true},
                        Case{"GET / HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n", false},
                        Case{"GET / HTTP/1.0\r\n\r\n", false},
                        Case{"GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", true}}) {
    RequestReader reader;
    reader.add(c.head);
    ASSERT_EQ(reader.state(), RequestReader::State::complete) << c.head;
    EXPECT_EQ(reader.take().keeps_alive(), c.keeps_alive) << c.head;
  }
}

TEST(RequestReader, RequestsOneBehindAnotherAreReadInTurn) {
  RequestReader reader;
  reader.add(
      "POST /a HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\n\r\nabcGET /b HTTP/1.1\r\nHost: h\r\n"
      "\r\nGET /c HT");
  ASSERT_EQ(reader.state(), RequestReader::State::complete);
  EXPECT_EQ(reader.take().body, "abc");
  // No bytes are added between the two requests: once the first is taken, the reader goes on by
  // itself with what it already holds.
  ASSERT_EQ(reader.state(), RequestReader::State::complete);
  EXPECT_EQ(reader.take().path, "/b");
  // "GET /c HT" is an unfinished request line, so the reader waits, yet started() tells this apart
  // from a connection with nothing pending.
  EXPECT_EQ(reader.state(), RequestReader::State::waiting);
  EXPECT_TRUE(reader.started());  // the third has begun
  reader.add("TP/1.1\r\nHost: h\r\n\r\n");
  ASSERT_EQ(reader.state(), RequestReader::State::complete);
  EXPECT_EQ(reader.take().path, "/c");
}

TEST(RequestReader, MalformedRequestsAreRefusedWithTheirStatus) {
  const std::string host = "Host: h\r\n";
  struct Case {
    std::string bytes;
    int status;
    const char* message;
  };
  const std::vector<Case> cases{
      {"HELLO\r\n\r\n", 400, "METHOD /path HTTP/1.1"},
      {"GET  / HTTP/1.1\r\n" + host + "\r\n", 400, "the byte 0x20"},
      {"G(T / HTTP/1.1\r\n" + host + "\r\n", 400, "METHOD /path"},
      {"GET / HTTP/2.0\r\n" + host + "\r\n", 505, "HTTP/2.0 is not served"},
      {"GET / FTP/1.1\r\n" + host + "\r\n", 400, "METHOD /path"},
      {"GET /\xff HTTP/1.1\r\n" + host + "\r\n", 400, "the byte 0xFF"},
      {"GET /a\x01 HTTP/1.1\r\n" + host + "\r\n", 400, "the byte 0x01"},
      {"GET http://h/ HTTP/1.1\r\n" + host + "\r\n", 400, "starts with '/'"},
      {"GET /%zz HTTP/1.1\r\n" + host + "\r\n", 400, "two hex digits"},
      {"GET /?a=%4 HTTP/1.1\r\n" + host + "\r\n", 400, "two hex digits"},
      {"GET / HTTP/1.1\r\n\r\n", 400, "must have a Host"},
      {"GET / HTTP/1.1\r\n" + host + host + "\r\n", 400, "more than one 'Host'"},
      {"GET / HTTP/1.1\r\n" + host + "Bad Name: x\r\n\r\n", 400, "header line 2"},
      {"GET / HTTP/1.1\r\n" + host + "X-Folded: a\r\n b\r\n\r\n", 400, "header line 3"},
      {"GET / HTTP/1.1\r\n" + host + "NoColon\r\n\r\n", 400, "header line 2"},
      {"GET / HTTP/1.1\r\n" + host +
           "X-Nul: a\x00"
           "b\r\n\r\n"s,
       400, "control byte 0x00"},
      {"GET / HTTP/1.1\r\n" + host + "X-Cr: a\rb\r\n\r\n", 400, "control byte 0x0D"},
      {"POST / HTTP/1.1\r\n" + host + "Content-Length: 12x\r\n\r\n", 400, "whole number"},
      {"POST / HTTP/1.1\r\n" + host + "Content-Length: -1\r\n\r\n", 400, "whole number"},
      {"POST / HTTP/1.1\r\n" + host + "Content-Length: 3, 3\r\n\r\n", 400, "whole number"},
      {"POST / HTTP/1.1\r\n" + host + "Content-Length: 3\r\nContent-Length: 3\r\n\r\n", 400,
       "more than one 'Content-Length'"},
      {"POST / HTTP/1.1\r\n" + host + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n",
       400, "not both"},
      {"POST / HTTP/1.1\r\n" + host + "Transfer-Encoding: gzip, chunked\r\n\r\n", 501,
       "'gzip, chunked' is not understood"},
      {"POST / HTTP/1.1\r\n" + host + "Expect: 200-ok\r\nContent-Length: 1\r\n\r\n", 417,
       "only 100-continue"},
      {"POST / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", 400,
       "size in hex"},
      {"POST / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n3\r\nabcd\r\n", 400,
       "size in hex"},
      {"POST / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n" + std::string(2000, '1'),
       400, "size in hex"},
      {"GET / HTTP/1.1\r\n" + host + "X-Big: " + std::string(20000, 'a') + "\r\n\r\n", 431,
       "larger than 16 KB"},
      {"GET /" + std::string(9000, 'a'), 414, "longer than 8 KB"},
  };
  for (const Case& c : cases) {
    // Whole or byte by byte, a bad request must get the same status and message.
    for (const std::size_t piece : {0, 1}) {
      const RequestReader reader = read_in_pieces(c.bytes, piece);
      // Some cases are thousands of bytes long, so only their first 80 go into a failure's output.
      ASSERT_EQ(reader.state(), RequestReader::State::refused) << c.bytes.substr(0, 80);
      EXPECT_EQ(reader.refusal().status, c.status) << c.bytes.substr(0, 80);
      EXPECT_THAT(reader.refusal().message, HasSubstr(c.message)) << c.bytes.substr(0, 80);
    }
  }
  RequestReader many;
  std::string head = "GET / HTTP/1.1\r\n" + host;
  // 101 fields of about 9 bytes come to roughly 900 bytes, far below the 16 KB allowed for the
  // headers, so it is their number that is refused here. The names differ, which keeps the check
  // for repeated headers out of it.
  for (int k = 0; k < 101; ++k) head += "X-" + std::to_string(k) + ": 1\r\n";
  many.add(head + "\r\n");
  ASSERT_EQ(many.state(), RequestReader::State::refused);
  EXPECT_EQ(many.refusal().status, 431);
}

// A body beyond the limit is refused on the length or chunk size alone:
// the reader needs none of its bytes, so the server reads none.
TEST(RequestReader, BodiesBeyondTheLimitAreRefusedBeforeTheyArrive) {
  const RequestLimits limits{.body_bytes = 1000};
  const std::string head = "POST / HTTP/1.1\r\nHost: h\r\n";
  // Each case goes past 1000 in its own way. Hex 3e9 is 1001; 1f4 and 1f5 are 500 and 501, which
  // pass the limit only when added up. The 26 decimal digits and the 20 hex digits do not fit in
  // 64 bits: they must count as too large, neither wrapping round to a small number nor being
  // refused as malformed.
  for (const std::string& bytes :
       {head + "Content-Length: 1001\r\n\r\n",
        head + "Content-Length: 99999999999999999999999999\r\n\r\n",
        head + "Transfer-Encoding: chunked\r\n\r\n3e9\r\n",
        head + "Transfer-Encoding: chunked\r\n\r\n1f4\r\n" + std::string(500, 'a') + "\r\n1f5\r\n",
        head + "Transfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFF\r\n"}) {
    RequestReader reader(limits);
    reader.add(bytes);
    ASSERT_EQ(reader.state(), RequestReader::State::refused) << bytes.substr(0, 80);
    EXPECT_EQ(reader.refusal().status, 413);
    EXPECT_THAT(reader.refusal().message, HasSubstr("larger than"));
    // One case has delivered 500 bytes of body by now, so a refused reader must also let go of
    // what it had already taken.
    EXPECT_EQ(reader.held_bytes(), 0U);
  }
  // Exactly the limit is taken, in any number of chunks.
  std::string chunked = head + "Transfer-Encoding: chunked\r\n\r\n";
  // Hex 64 is 100, so ten chunks make exactly the 1000 bytes allowed. The chunk size lines and
  // line ends do not count towards the body.
  for (int k = 0; k < 10; ++k) chunked += "64\r\n" + std::string(100, 'a') + "\r\n";
  RequestReader reader(limits);
  reader.add(chunked + "0\r\n\r\n");
  ASSERT_EQ(reader.state(), RequestReader::State::complete) << reader.refusal().message;
  EXPECT_EQ(reader.take().body.size(), 1000U);
}

// A path given a larger limit takes a body up to it, whatever the query;
// the others keep theirs, on the same connection.
TEST(RequestReader, APathOfLargerBodiesTakesThemAndNoOtherDoes) {
  constexpr std::size_t megabyte = 1 << 20;
  const RequestLimits limits{.body_bytes = megabyte, .larger_bodies = {{"/big", 5 * megabyte}}};
  // The query is put behind every path, so a limit is found only if the path is compared without
  // it.
  const auto head = [](const std::string& path, std::size_t bytes) {
    return "POST " + path +
           "?speaker=male HTTP/1.1\r\nHost: h\r\nContent-Length: " + std::to_string(bytes) +
           "\r\n\r\n";
  };
  RequestReader reader(limits);
  // Both requests arrive in one call. The second must be judged by the limit of its own path and
  // not by the larger one used just before it.
  reader.add(head("/big", 5 * megabyte) + std::string(5 * megabyte, 'a') +
             head("/small", megabyte) + std::string(megabyte, 'a'));
  ASSERT_EQ(reader.state(), RequestReader::State::complete) << reader.refusal().message;
  EXPECT_EQ(reader.take().body.size(), 5 * megabyte);
  ASSERT_EQ(reader.state(), RequestReader::State::complete) << reader.refusal().message;
  EXPECT_EQ(reader.take().body.size(), megabyte);
  // One byte more is refused on the length alone, with the path's limit.
  for (const auto& [path, bytes, message] :
       {std::tuple{"/big", 5 * megabyte + 1, "larger than 5 MB"},
        std::tuple{"/small", megabyte + 1, "larger than 1 MB"},
        std::tuple{"/big/", megabyte + 1, "larger than 1 MB"}}) {
    // Each case gets a fresh reader, so that one refusal cannot affect the next. "/big/" is
    // refused at 1 MB: the larger limit holds for the exact path, not for paths that begin with
    // it.
    RequestReader refusing(limits);
    refusing.add(head(path, bytes));
    ASSERT_EQ(refusing.state(), RequestReader::State::refused) << path;
    EXPECT_EQ(refusing.refusal().status, 413) << path;
    EXPECT_THAT(refusing.refusal().message, HasSubstr(message)) << path;
  }
}

TEST(RequestReader, ExpectContinueIsWantedUntilTheBodyBegins) {
  RequestReader reader;
  reader.add("POST / HTTP/1.1\r\nHost: h\r\nExpect: 100-Continue\r\nContent-Length: 2\r\n\r\n");
  // The headers are complete but the two body bytes are not there, so the request is still
  // waiting.
  EXPECT_EQ(reader.state(), RequestReader::State::waiting);
  EXPECT_TRUE(reader.wants_continue());
  // The reader sends nothing itself. Its caller reports that the 100 went out, and without this
  // call the wish would stand and the answer could be sent again.
  reader.continue_sent();
  EXPECT_FALSE(reader.wants_continue());
  reader.add("{}");
  ASSERT_EQ(reader.state(), RequestReader::State::complete);
  EXPECT_EQ(reader.take().body, "{}");

  // A client that sends its body without waiting needs no 100.
  reader.add("POST / HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n{");
  // Only "{" of the two body bytes has come, so the request is unfinished, yet that one byte is
  // enough to drop the wish for a 100.
  EXPECT_FALSE(reader.wants_continue());
}

}  // namespace
}  // namespace tractus::cli
