#include "json_document.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace tractus::json {

namespace {

// nlohmann's messages start with "[json.exception.parse_error.101] "; the
// rest says where and what.
std::string without_exception_tag(const std::string& message) {
  const std::size_t end = message.find("] ");
  return message.starts_with("[json.exception.") && end != std::string::npos
             ? message.substr(end + 2)
             : message;
}

// Builds the document as nlohmann's own parser does, and turns its errors
// into DocumentError. A number beyond the double range reaches
// parse_error without a place in its message; the place is found here.
class DocumentBuilder : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit DocumentBuilder(std::string_view text) : text_(text) {}

  bool null() override { return add(nullptr); }
  bool boolean(bool value) override { return add(value); }
  bool number_integer(number_integer_t value) override { return add(value); }
  bool number_unsigned(number_unsigned_t value) override { return add(value); }
  bool number_float(number_float_t value, const string_t& /*text*/) override { return add(value); }
  bool string(string_t& value) override { return add(std::move(value)); }
  bool binary(binary_t& value) override { return add(nlohmann::json::binary(std::move(value))); }
  bool start_object(std::size_t /*size*/) override { return open(nlohmann::json::object()); }
  bool key(string_t& key) override {
    key_ = std::move(key);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t /*size*/) override { return open(nlohmann::json::array()); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t position, const std::string& token,
                   const nlohmann::json::exception& error) override {
    const std::string message = without_exception_tag(error.what());
    // Syntax errors say where they are already.
    if (error.id >= 100 && error.id < 200) throw DocumentError(message);
    const std::size_t start = std::min(text_.size(), position - std::min(position, token.size()));
    const std::size_t line_start = text_.rfind('\n', start == 0 ? 0 : start - 1);
    const std::size_t line =
        1 + static_cast<std::size_t>(std::count(text_.begin(), text_.begin() + start, '\n'));
    const std::size_t column =
        line_start == std::string_view::npos || start == 0 ? start + 1 : start - line_start;
    throw DocumentError("value at line " + std::to_string(line) + ", column " +
                        std::to_string(column) + ": " + message);
  }

  [[nodiscard]] nlohmann::json document() { return std::move(document_); }

 private:
  // Where a value goes: the document, the end of the open array, or the
  // last key of the open object (a repeated key keeps the last value).
  nlohmann::json* place(nlohmann::json value) {
    if (open_.empty()) {
      document_ = std::move(value);
      return &document_;
    }
    nlohmann::json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    nlohmann::json& member = parent[key_];
    member = std::move(value);
    return &member;
  }
  bool add(nlohmann::json value) {
    place(std::move(value));
    return true;
  }
  bool open(nlohmann::json container) {
    open_.push_back(place(std::move(container)));
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  std::string_view text_;
  nlohmann::json document_;
  std::vector<nlohmann::json*> open_;
  std::string key_;
};

}  // namespace

nlohmann::json parse_document(std::string_view text) {
  DocumentBuilder builder(text);
  nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
  return builder.document();
}

}  // namespace tractus::json
