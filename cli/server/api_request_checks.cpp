/*
 * Turns the text of an API request into checked C++ values, throwing BadRequest with a
 * client-facing message at the first thing it cannot use. A request goes from raw body to JSON
 * object to typed values; acoustic_options is built from the smaller value checks. The steps are
 * independent: request_object does not run json_text_fault, and the value checks do not look for
 * unknown keys, so a caller has to invoke json_text_fault and allow_only itself. No state is kept
 * between calls.
 */
#include "api_request_checks.hpp"

#include <algorithm>
#include <cmath>

#include "command_error.hpp"
#include "json_text.hpp"
#include "server_messages.hpp"
#include "tractus/argument_text.hpp"
#include "utf8_text.hpp"

namespace tractus::cli {

using Json = nlohmann::json;

std::optional<std::string> json_text_fault(std::string_view body) {
  if (const auto invalid = first_invalid_utf8(body)) {
    // The cast keeps a byte such as 0xFF at 255; a plain char may be signed and would give -1.
    return server_messages::body_not_utf8(*invalid, static_cast<unsigned char>(body[*invalid]));
  }
  if (const std::size_t nul = body.find('\0'); nul != std::string_view::npos) {
    return server_messages::body_holds_nul(nul);
  }
  return std::nullopt;
}

Json request_object(std::string_view body) {
  Json request;
  try {
    request = parse_json(body);
  } catch (const FileFormatError& error) {
    throw BadRequest(std::string("malformed JSON: ") + error.what());
  } catch (const Json::exception& error) {  // a number beyond double's range
    throw BadRequest(std::string("malformed JSON: ") + error.what());
  }
  // A valid JSON array, string or number is refused here, so later steps can look up keys without
  // checking the type again.
  if (!request.is_object()) throw BadRequest("the request must be one JSON object");
  return request;
}

// Expects an object, as request_object returns. It stops at the first unknown key it meets, and
// the list of known keys is put together only for that failure.
void allow_only(const Json& request, std::initializer_list<std::string_view> keys) {
  for (const auto& item : request.items()) {
    if (std::find(keys.begin(), keys.end(), item.key()) == keys.end()) {
      std::string known;
      for (const std::string_view key : keys)
        known += (known.empty() ? "" : ", ") + std::string(key);
      throw BadRequest("unknown key '" + item.key() + "'; known keys: " + known);
    }
  }
}

double finite_number(const Json& value, std::string_view key) {
  // The type is tested first because get<double>() on a string or null would throw the JSON
  // library's own exception instead of BadRequest. Booleans do not count as numbers.
  if (!value.is_number() || !std::isfinite(value.get<double>())) {
    throw BadRequest("'" + std::string(key) + "' must be a finite number");
  }
  return value.get<double>();
}

std::string text_value(const Json& value, std::string_view key, std::string_view expected) {
  if (!value.is_string()) throw BadRequest(std::string(expected));
  std::string text = value.get<std::string>();
  if (const auto problem = files::nul_character_problem("'" + std::string(key) + "'", text)) {
    throw BadRequest(*problem);
  }
  return text;
}

std::vector<double> finite_numbers(const Json& value, std::string_view key, std::size_t count) {
  const std::string expected =
      "'" + std::string(key) + "' must be a list of " + std::to_string(count) + " finite numbers";
  // A wrong type, a wrong length and a bad element share one message, which states the whole
  // requirement.
  if (!value.is_array() || value.size() != count) throw BadRequest(expected);
  std::vector<double> numbers;
  for (const Json& element : value) {
    if (!element.is_number() || !std::isfinite(element.get<double>())) throw BadRequest(expected);
    numbers.push_back(element.get<double>());
  }
  return numbers;
}

int whole_number(const Json& value, std::string_view key, int lowest, int highest) {
  const double number = finite_number(value, key);
  // The range is checked before the cast because converting a double outside int's range is
  // undefined. The test is on the value, not the notation: with limits 1 to 40, 3.0 passes as 3,
  // while 2.5 and 41 are refused.
  if (number != std::floor(number) || number < lowest || number > highest) {
    throw BadRequest("'" + std::string(key) + "' must be a whole number from " +
                     std::to_string(lowest) + " to " + std::to_string(highest));
  }
  return static_cast<int>(number);
}

AcousticOptions acoustic_options(const Json& request) {
  AcousticOptions options;
  // The contains() test must come first: operator[] on a const object requires the key to exist.
  // An absent key leaves the field's default, but an explicit null counts as present and is
  // refused.
  if (request.contains("tractcfg"))
    options.tractcfg = finite_numbers(request["tractcfg"], "tractcfg", 4);
  if (request.contains("phycons"))
    options.phycons = finite_numbers(request["phycons"], "phycons", 5);
  if (request.contains("nasal_area")) {
    options.nasal_area = finite_number(request["nasal_area"], "nasal_area");
  }
  return options;
}

}  // namespace tractus::cli
