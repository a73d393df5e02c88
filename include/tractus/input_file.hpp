// The one policy by which every front end opens the files it reads: the
// user's inputs (a score, a tube, a formant track, a talker's vowels, a
// recording) and the data files of the analysis and the utterance library.
//
// Only a regular file is read. A FIFO, a device, a folder or a socket in
// its place (or a link to one) is refused at once with its path: a reader
// that opened a FIFO would wait for a writer, one that read a device would
// read until the memory runs out. A file larger than the cap of its kind is
// refused without reading past the cap. The text readers then take the
// bytes through `decode_text` (input_text.hpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tractus::files {

/// What a file is read as; each kind has its size cap.
enum class FileKind {
  data,    ///< a data file of the analysis or the utterance library: 16 MB
  score,   ///< a score of the synthesis (JSON): 64 MB, room for an hour of speech
  tube,    ///< a tube, as text or as the JSON of `tractus analyse --json`: 16 MB
  track,   ///< a formant track table: 16 MB, over a hundred thousand frames
  vowels,  ///< a talker's vowels (JSON or CSV): 1 MB
  /// a recording (WAV): 512 MB, room for the longest recording analysed
  /// (ten minutes) at 96 kHz in two channels of 32-bit samples
  wav,
};

/// The most bytes a file of `kind` may hold, far above any real one, so that
/// a wrong file cannot fill the memory.
[[nodiscard]] constexpr std::uintmax_t largest_file(FileKind kind) {
  constexpr std::uintmax_t megabyte = std::uintmax_t{1024} * 1024;
  switch (kind) {
    case FileKind::score:
      return 64 * megabyte;
    case FileKind::vowels:
      return megabyte;
    case FileKind::wav:
      return 512 * megabyte;
    case FileKind::data:
    case FileKind::tube:
    case FileKind::track:
      break;
  }
  return 16 * megabyte;
}

/// What a read by path found.
struct FileRead {
  enum class Outcome {
    read,     ///< the bytes of `path` were read
    missing,  ///< nothing is there, or it cannot be opened or read
    refused,  ///< `path` is there but is no file of the kind (see `refusal`)
  };
  Outcome outcome = Outcome::missing;
  std::filesystem::path path;  ///< the file read or refused; empty when missing
  /// Why the file was refused, with its path: "<path> is not a regular
  /// file but a FIFO", "<path> is larger than 16 MB".
  std::string refusal;
  /// The system's error number of a missing file (0 when there is none).
  int error_number = 0;

  explicit operator bool() const { return outcome == Outcome::read; }
};

/// Reads the whole file at `path` into `bytes` under the policy of `kind`,
/// without blocking and without reading past the cap. `bytes` is empty
/// unless the file was read, and keeps its capacity, so that a buffer
/// reused from call to call stops allocating once it has held the largest
/// file.
FileRead read_file(const std::filesystem::path& path, FileKind kind, std::string& bytes);

/// The first of `folder / relative` that is there, whatever stands there
/// (a dangling link counts as nothing); an empty folder stands for the
/// current one. So a FIFO or a folder in the place of a data file is found,
/// and its read refused, rather than passed over for another folder's file.
[[nodiscard]] std::optional<std::filesystem::path> find_file(
    const std::vector<std::filesystem::path>& folders, const std::filesystem::path& relative);

/// `read_file` of the first of `folder / relative` that is there: a file
/// refused in one folder ends the search, so that the caller learns what
/// stands in the way instead of reading another folder's file.
FileRead find_and_read(const std::vector<std::filesystem::path>& folders,
                       const std::filesystem::path& relative, FileKind kind, std::string& bytes);

/// A file that could not be read as a text file of its kind; the message
/// names the path and the reason.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The text of the file at `path`: read under the policy of `kind`, then
/// decoded (`decode_text`). Throws FileError: "cannot read '<path>': <the
/// system's reason>" when nothing readable is there, the refusal when the
/// policy refuses it, "<path>: <place>: <reason>" when the bytes are no
/// text.
[[nodiscard]] std::string read_text_file(const std::filesystem::path& path, FileKind kind);

}  // namespace tractus::files
