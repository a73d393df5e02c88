/*
 * Parses HTTP/1.x requests from bytes that arrive in pieces of any size. add() appends to buffer_
 * and, while state_ is waiting, read_on() runs the step that phase_ names: the head, then either a
 * sized body or a cycle of chunk size, data and end that closes with the trailers. The steps fill
 * request_ and move start_ forward through consume(), and a bad request ends in refuse(). After
 * completion, further bytes just wait in buffer_ until take() hands out the request and parses on.
 */
#include "http_request_reader.hpp"

#include <algorithm>
#include <optional>

#include "ascii_text.hpp"
#include "request_target.hpp"
#include "server_messages.hpp"

namespace tractus::cli {

namespace {

namespace text = server_messages;

// A chunk-size line is a few hex digits and perhaps an extension; anything
// much longer is not one.
constexpr std::size_t longest_chunk_size_line = 1024;
// More hex digits than this (without leading zeros) exceed any body limit.
constexpr std::size_t most_chunk_size_digits = 8;

// The characters of a token (a method, a header name): RFC 9110's tchar.
bool is_token_character(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), is_token_character);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view without_cr(std::string_view line) {
  // Lines may end in CRLF or a bare LF; only one CR is removed, so a second one remains for the
  // callers' checks to see.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

RequestReader::RequestReader(const RequestLimits& limits) : limits_(limits) {}

void RequestReader::add(std::string_view bytes) {
  // A refusal is final for add(): later bytes are dropped, as there is no telling where the next
  // request would begin.
  if (state_ == State::refused) return;
  buffer_.append(bytes);
  // Bytes that arrive behind a complete request are kept unparsed, so request_ does not change
  // before take().
  if (state_ == State::waiting) read_on();
}

// While a head is awaited, line ends alone do not count as a start, since read_head() consumes
// them.
bool RequestReader::started() const { return phase_ != Phase::head || !unread().empty(); }

std::size_t RequestReader::held_bytes() const { return buffer_.size() + request_.body.size(); }

std::string_view RequestReader::unread() const { return std::string_view(buffer_).substr(start_); }

void RequestReader::consume(std::size_t bytes) {
  // Only the offset moves; read_on() erases the consumed bytes later, so views into buffer_ stay
  // valid within a step. scanned_ counts from start_ and has to restart with it.
  start_ += bytes;
  scanned_ = 0;
}

// Call this only once the request is complete, as state_ is not checked here. The fields are reset
// before read_on(), which parses bytes already buffered, so the reader may be complete or refused
// again when this returns.
HttpRequest RequestReader::take() {
  HttpRequest request = std::move(request_);
  request_ = HttpRequest{};
  phase_ = Phase::head;
  state_ = State::waiting;
  scanned_ = 0;
  trailer_bytes_ = 0;
  wants_continue_ = false;
  read_on();
  return request;
}

// `message` is an owned string, so it survives the clearing of buffer_, which views held by the
// calling step do not. Setting start_ to 0 keeps it within the emptied buffer.
void RequestReader::refuse(int status, std::string message) {
  state_ = State::refused;
  refusal_ = {status, std::move(message)};
  buffer_.clear();
  start_ = 0;
  request_.body.clear();
  wants_continue_ = false;
}

void RequestReader::finish() {
  state_ = State::complete;
  wants_continue_ = false;
}

// Leaves the line unread. Callers consume up to and including the '\n' themselves, because the
// length of `line` no longer tells whether a CR was removed.
bool RequestReader::next_line(std::string_view& line) const {
  const std::string_view bytes = unread();
  const std::size_t end = bytes.find('\n');
  if (end == std::string_view::npos) return false;
  line = without_cr(bytes.substr(0, end));
  return true;
}

// Each step reads what it can and says whether the next may go on.
void RequestReader::read_on() {
  bool going = true;
  // A step returns true only when the next phase can be tried at once; false means that it needs
  // more bytes, or that the request is complete or refused.
  while (going && state_ == State::waiting) {
    switch (phase_) {
      case Phase::head:
        going = read_head();
        break;
      case Phase::sized_body:
        going = read_sized_body();
        break;
      case Phase::chunk_size:
        going = read_chunk_size();
        break;
      case Phase::chunk_data:
        going = read_chunk_data();
        break;
      case Phase::chunk_end:
        going = read_chunk_end();
        break;
      case Phase::trailers:
        going = read_trailers();
        break;
    }
  }
  // What was read goes; the rest moves to the front once per call, not
  // once per chunk.
  buffer_.erase(0, start_);
  start_ = 0;
}

bool RequestReader::read_head() {
  // Empty lines before a request line are left over from a client's last
  // body; they are skipped.
  const std::size_t first = unread().find_first_not_of("\r\n");
  if (first == std::string_view::npos) {
    consume(unread().size());
    return false;
  }
  if (first > 0) consume(first);
  const std::string_view bytes = unread();
  // The head ends at the first empty line.
  std::size_t head_end = std::string_view::npos;
  std::size_t blank_end = 0;
  // Looks for a '\n' followed by "\n" or "\r\n", resuming at scanned_ so that a head arriving in
  // small pieces is not searched from its start each time.
  for (std::size_t newline; (newline = bytes.find('\n', scanned_)) != std::string_view::npos;) {
    if (newline + 1 < bytes.size() && bytes[newline + 1] == '\n') {
      head_end = newline;
      blank_end = newline + 2;
      break;
    }
    if (newline + 2 < bytes.size() && bytes[newline + 1] == '\r' && bytes[newline + 2] == '\n') {
      head_end = newline;
      blank_end = newline + 3;
      break;
    }
    // The blank line's end may not have arrived yet.
    if (newline + 2 >= bytes.size()) break;
    scanned_ = newline + 1;
  }
  // The request line's limit first, so that a long path is told as such.
  const std::size_t line_end = bytes.find('\n');
  // The extra 1 leaves room for a CR. A line one byte too long that ends in a bare LF passes here
  // and is caught by the exact check in parse_request_line().
  if ((line_end == std::string_view::npos ? bytes.size() : line_end) >
      limits_.request_line_bytes + 1) {
    refuse(414, text::request_line_too_long(limits_.request_line_bytes));
    return false;
  }
  // An unfinished head is measured by what has arrived, so a client that never sends the empty
  // line cannot make the buffer grow without limit.
  if ((head_end == std::string_view::npos ? bytes.size() : blank_end) > limits_.header_bytes) {
    refuse(431, text::headers_too_large(limits_.header_bytes));
    return false;
  }
  if (head_end == std::string_view::npos) return false;
  // A copy, because parse_head() may call refuse(), which clears buffer_ while the loop still
  // holds its view.
  const std::string head(bytes.substr(0, head_end));
  consume(blank_end);
  parse_head(head);
  if (state_ != State::waiting) return false;
  choose_body_framing();
  return state_ == State::waiting;
}

void RequestReader::parse_head(std::string_view head) {
  std::size_t line_number = 0;
  while (state_ == State::waiting) {
    const std::size_t end = head.find('\n');
    const std::string_view line = without_cr(head.substr(0, end));
    if (line_number == 0) {
      parse_request_line(line);
    } else if (line_number > limits_.header_count) {
      refuse(431, text::too_many_headers(limits_.header_count));
    } else if (line.empty() || !is_token_character(line.front())) {
      // A line that starts with a blank continues the last header in an
      // obsolete form that recipients may read differently; refused.
      refuse(400, text::malformed_header(line_number));
    } else {
      parse_header(line, line_number);
      if (state_ != State::waiting) break;
    }
    if (end == std::string_view::npos) break;
    head.remove_prefix(end + 1);
    ++line_number;
  }
  if (state_ == State::waiting && request_.minor_version == 1 &&
      request_.header("host") == nullptr) {
    refuse(400, std::string(text::missing_host));
  }
}

void RequestReader::parse_request_line(std::string_view line) {
  if (line.size() > limits_.request_line_bytes) {
    refuse(414, text::request_line_too_long(limits_.request_line_bytes));
    return;
  }
  const std::size_t first_space = line.find(' ');
  const std::size_t last_space = line.rfind(' ');
  // Equal positions mean a single space, so one of the three parts is missing.
  if (first_space == std::string_view::npos || first_space == last_space) {
    refuse(400, std::string(text::malformed_request_line));
    return;
  }
  const std::string_view method = line.substr(0, first_space);
  // Cutting at the first and last space leaves any further ones in the target: "GET /a b HTTP/1.1"
  // gives "/a b", which the byte check below refuses.
  const std::string_view target = line.substr(first_space + 1, last_space - first_space - 1);
  const std::string_view version = line.substr(last_space + 1);
  if (!is_token(method) || target.empty()) {
    refuse(400, std::string(text::malformed_request_line));
    return;
  }
  for (const char c : target) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F) {
      refuse(400, text::target_byte(byte));
      return;
    }
  }
  if (version == "HTTP/1.1" || version == "HTTP/1.0") {
    request_.minor_version = version.back() - '0';
  } else if (version.starts_with("HTTP/") && version.size() == 8 && version[6] == '.') {
    refuse(505, text::version_not_served(version));
    return;
  } else {
    refuse(400, std::string(text::malformed_request_line));
    return;
  }
  // Only targets that begin with a path are served, so "*" and absolute URLs are refused.
  if (target.front() != '/') {
    refuse(400, std::string(text::target_not_path));
    return;
  }
  request_.method = method;
  request_.target = target;
  if (!decode_target(target, request_.path, request_.query)) {
    refuse(400, std::string(text::malformed_percent));
  }
}

void RequestReader::parse_header(std::string_view line, std::size_t line_number) {
  const std::size_t colon = line.find(':');
  const std::string_view name = line.substr(0, colon);
  // No blank may stand between the name and its colon.
  if (colon == std::string_view::npos || !is_token(name)) {
    refuse(400, text::malformed_header(line_number));
    return;
  }
  const std::string_view value = trim_blanks(line.substr(colon + 1));
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    // Tabs and bytes from 0x80 up are allowed in a value; other control characters, a stray CR
    // among them, are not.
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
      refuse(400, text::header_byte(name, byte));
      return;
    }
  }
  std::string lowered = ascii_lower(name);
  // Two of these would let a client and a proxy read different requests.
  for (const std::string_view single : {"host", "content-length", "transfer-encoding"}) {
    if (lowered == single && request_.header(single) != nullptr) {
      refuse(400, text::repeated_header(name));
      return;
    }
  }
  request_.headers.emplace_back(std::move(lowered), value);
}

void RequestReader::choose_body_framing() {
  body_limit_ = limits_.body_bytes;
  for (const auto& [path, limit] : limits_.larger_bodies) {
    // Compares the decoded path without its query. Should a path be listed twice, the last limit
    // applies.
    if (request_.path == path) body_limit_ = limit;
  }
  const std::string* length = request_.header("content-length");
  const std::string* coding = request_.header("transfer-encoding");
  const std::string* expect = request_.header("expect");
  // With both headers present, two recipients could disagree on where the body ends, so neither is
  // preferred.
  if (length != nullptr && coding != nullptr) {
    refuse(400, std::string(text::length_and_chunked));
    return;
  }
  if (expect != nullptr && !ascii_iequals(*expect, "100-continue")) {
    refuse(417, text::expectation_not_understood(*expect));
    return;
  }
  if (coding != nullptr) {
    if (!ascii_iequals(*coding, "chunked")) {
      refuse(501, text::transfer_coding_not_understood(*coding));
      return;
    }
    phase_ = Phase::chunk_size;
    wants_continue_ = expect != nullptr;
    return;
  }
  // Without either header there is no body, and the request is complete with its head.
  if (length == nullptr) {
    finish();
    return;
  }
  if (length->empty() ||
      !std::all_of(length->begin(), length->end(), [](char c) { return c >= '0' && c <= '9'; })) {
    refuse(400, std::string(text::malformed_length));
    return;
  }
  const std::size_t digits = length->find_first_not_of('0');
  // Leading zeros do not count. Nineteen digits stay below 2^64 (about 1.8 * 10^19), so
  // std::stoull below cannot overflow and throw.
  if (digits != std::string::npos && length->size() - digits > 19) {
    refuse(413, text::body_too_large(body_limit_));
    return;
  }
  const std::size_t bytes = digits == std::string::npos ? 0 : std::stoull(*length);
  if (bytes > body_limit_) {
    refuse(413, text::body_too_large(body_limit_));
    return;
  }
  if (bytes == 0) {
    finish();
    return;
  }
  // Reserving the announced size comes after the limit check, so a client's number alone cannot
  // claim more than body_limit_.
  request_.body.reserve(bytes);
  body_left_ = bytes;
  phase_ = Phase::sized_body;
  wants_continue_ = expect != nullptr;
}

bool RequestReader::read_sized_body() {
  const std::string_view bytes = unread();
  if (bytes.empty()) return false;
  wants_continue_ = false;
  // Bytes beyond the announced length belong to the next request and stay in the buffer.
  const std::size_t taken = std::min(body_left_, bytes.size());
  request_.body.append(bytes.substr(0, taken));
  consume(taken);
  body_left_ -= taken;
  if (body_left_ > 0) return false;
  finish();
  // False here too: the request is complete, and the next one waits for take().
  return false;
}

bool RequestReader::read_chunk_size() {
  std::string_view line;
  if (!next_line(line)) {
    // Without this, a size line that never ends would be buffered for as long as the client sends.
    if (unread().size() > longest_chunk_size_line) refuse(400, std::string(text::malformed_chunk));
    return false;
  }
  wants_continue_ = false;
  if (line.size() > longest_chunk_size_line) {
    refuse(400, std::string(text::malformed_chunk));
    return false;
  }
  // The size in hex, perhaps followed by ";name=value" extensions, ignored.
  std::string_view size_text = trim_blanks(line.substr(0, line.find(';')));
  if (size_text.empty() ||
      !std::all_of(size_text.begin(), size_text.end(), [](char c) { return hex_digit(c) >= 0; })) {
    refuse(400, std::string(text::malformed_chunk));
    return false;
  }
  const std::size_t nonzero = size_text.find_first_not_of('0');
  size_text = nonzero == std::string_view::npos ? std::string_view() : size_text.substr(nonzero);
  if (size_text.size() > most_chunk_size_digits) {
    refuse(413, text::body_too_large(body_limit_));
    return false;
  }
  std::size_t size = 0;
  // For "1A" this gives 1 * 16 + 10 = 26. With at most 8 digits the value stays below 2^32; an
  // all-zero size has become empty text and gives 0.
  for (const char c : size_text) size = size * 16 + static_cast<std::size_t>(hex_digit(c));
  consume(unread().find('\n') + 1);
  // Refused on the size alone, before any of the chunk's data is read.
  if (size > body_limit_ - request_.body.size()) {
    refuse(413, text::body_too_large(body_limit_));
    return false;
  }
  if (size == 0) {
    phase_ = Phase::trailers;
  } else {
    body_left_ = size;
    phase_ = Phase::chunk_data;
  }
  return true;
}

bool RequestReader::read_chunk_data() {
  const std::string_view bytes = unread();
  if (bytes.empty()) return false;
  const std::size_t taken = std::min(body_left_, bytes.size());
  request_.body.append(bytes.substr(0, taken));
  consume(taken);
  body_left_ -= taken;
  if (body_left_ > 0) return false;
  phase_ = Phase::chunk_end;
  return true;
}

bool RequestReader::read_chunk_end() {
  std::string_view line;
  if (!next_line(line)) {
    // The line after a chunk's data is empty; more than a CR is not.
    const std::string_view bytes = unread();
    // A lone CR may be the first half of a CRLF split between two reads, so it waits for more.
    if (bytes.size() > 1 || (bytes.size() == 1 && bytes[0] != '\r')) {
      refuse(400, std::string(text::malformed_chunk));
    }
    return false;
  }
  if (!line.empty()) {
    refuse(400, std::string(text::malformed_chunk));
    return false;
  }
  consume(unread().find('\n') + 1);
  phase_ = Phase::chunk_size;
  return true;
}

bool RequestReader::read_trailers() {
  std::string_view line;
  while (next_line(line)) {
    const bool last = line.empty();
    const std::size_t line_bytes = unread().find('\n') + 1;
    // The fields are discarded, but their bytes are summed across calls because consumed lines
    // leave the buffer. Otherwise endless short trailers would pass the limit.
    trailer_bytes_ += line_bytes;
    consume(line_bytes);
    if (last) {
      finish();
      return false;
    }
    if (trailer_bytes_ > limits_.header_bytes) {
      refuse(431, text::headers_too_large(limits_.header_bytes));
      return false;
    }
  }
  // Counts the unfinished line as well, so that one trailer without an end cannot grow past the
  // limit.
  if (trailer_bytes_ + unread().size() > limits_.header_bytes) {
    refuse(431, text::headers_too_large(limits_.header_bytes));
  }
  return false;
}

}  // namespace tractus::cli
