// The bytes of a text file as every text reader takes them: UTF-8 with its
// byte-order mark dropped and the line ends of any platform read alike, or
// refused with the reason where they are no such text.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tractus::files {

/// Bytes that are no text a reader takes; the message says where and why.
class NotText : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The text of `bytes`: a UTF-8 byte-order mark at the start is dropped,
/// and CR LF and a lone CR each end a line as LF does, so that a file
/// written on any platform gives the same lines. Throws NotText for a
/// UTF-16 or UTF-32 byte-order mark ("the file is UTF-16 text; save it as
/// UTF-8") and for a NUL byte, which no text file holds ("line 3, column 7:
/// a NUL byte"); lines and columns count from 1, a column in bytes.
[[nodiscard]] std::string decode_text(std::string_view bytes);

}  // namespace tractus::files
