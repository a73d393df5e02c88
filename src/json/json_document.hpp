// JSON text read into a document, with every error, a number beyond the
// double range too, naming its line and column. Shared by the readers of
// the core's JSON data files and the command line's.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>

namespace tractus::json {

/// Text that is not a JSON document; the message says where and what.
class DocumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Parses `text` into the document nlohmann's parser builds. Duplicate keys
/// keep the last value, as JSON readers do.
[[nodiscard]] nlohmann::json parse_document(std::string_view text);

}  // namespace tractus::json
