// Where the core writes console text. The core never sees the host: a MEX
// adapter points a sink at the host console, tests capture into a string.
#pragma once

#include <string>
#include <string_view>

namespace tractus {

/// Receiver of console text written by the core.
class TextSink {
 public:
  virtual ~TextSink() = default;
  /// Appends `text` to the sink's output, exactly as given.
  virtual void write(std::string_view text) = 0;
};

/// Collects everything written into one string.
class StringSink final : public TextSink {
 public:
  void write(std::string_view text) override { text_.append(text); }
  [[nodiscard]] const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

 private:
  std::string text_;
};

/// Collects messages, each on a line of its own: a write that does not end
/// in a line end gets one. The data-file readers write each message at once
/// and end it without a line end, as the host's process output shows it; a
/// front end that shows those messages collects them here so that one does
/// not run into the next.
class MessageLinesSink final : public TextSink {
 public:
  void write(std::string_view text) override {
    if (text.empty()) return;
    text_.append(text);
    if (text.back() != '\n') text_.push_back('\n');
  }
  [[nodiscard]] const std::string& text() const { return text_; }

 private:
  std::string text_;
};

/// Discards everything written.
class NullSink final : public TextSink {
 public:
  void write(std::string_view /*text*/) override {}
};

}  // namespace tractus
