/*
 * Turns the raw bytes of a file into text whose lines end in a line feed alone, or throws NotText.
 * Foreign byte-order marks are refused before the bytes are scanned, since UTF-16 or UTF-32 text
 * would otherwise tend to fail later with a less helpful message about NUL bytes.
 */
#include "tractus/input_text.hpp"

#include <array>

namespace tractus::files {

namespace {

struct ByteOrderMark {
  std::string_view bytes;
  const char* encoding;
};

// The longer marks first: UTF-32 LE begins as UTF-16 LE does.
constexpr std::array<ByteOrderMark, 4> foreign_marks{{
    {std::string_view("\xFF\xFE\x00\x00", 4), "UTF-32"},
    {std::string_view("\x00\x00\xFE\xFF", 4), "UTF-32"},
    {std::string_view("\xFF\xFE", 2), "UTF-16"},
    {std::string_view("\xFE\xFF", 2), "UTF-16"},
}};
constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";

}  // namespace

std::string decode_text(std::string_view bytes) {
  for (const ByteOrderMark& mark : foreign_marks) {
    if (bytes.starts_with(mark.bytes)) {
      throw NotText(std::string("the file is ") + mark.encoding + " text (it starts with a " +
                    mark.encoding + " byte-order mark); save it as UTF-8");
    }
  }
  // Removed before the scan, so columns count from the byte after the mark.
  if (bytes.starts_with(utf8_mark)) bytes.remove_prefix(utf8_mark.size());
  std::string text;
  text.reserve(bytes.size());
  std::size_t line = 1;
  std::size_t line_start = 0;  // in `bytes`
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\0') {
      throw NotText("line " + std::to_string(line) + ", column " +
                    std::to_string(i - line_start + 1) + ": a NUL byte, which no text file holds");
    }
    if (c == '\r') {
      text.push_back('\n');
      // Skipping the line feed makes CR LF one break, and line_start below then falls after both
      // bytes.
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      text.push_back(c);
      if (c != '\n') continue;
    }
    ++line;
    line_start = i + 1;
  }
  return text;
}

}  // namespace tractus::files
