#include "tractus/input_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "tractus/input_text.hpp"

namespace tractus::files {

namespace {

namespace fs = std::filesystem;

// Closes the descriptor when the read ends, however it ends.
class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  ~Descriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  [[nodiscard]] int get() const { return descriptor_; }

 private:
  int descriptor_;
};

std::string larger_than_the_cap(const fs::path& path, FileKind kind) {
  return path.string() + " is larger than " +
         std::to_string(largest_file(kind) / (std::uintmax_t{1024} * 1024)) + " MB";
}

// What stands at a path that is no regular file, for the refusal.
std::string what_stands_there(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

FileRead refused(const fs::path& path, std::string reason) {
  return {FileRead::Outcome::refused, path, std::move(reason), 0};
}

FileRead missing(int error_number) { return {FileRead::Outcome::missing, {}, {}, error_number}; }

FileRead not_regular(const fs::path& path, mode_t mode) {
  return refused(path, path.string() + " is not a regular file but " + what_stands_there(mode));
}

}  // namespace

FileRead read_file(const fs::path& path, FileKind kind, std::string& bytes) {
  bytes.clear();
  // The kind of file is known before it is opened: opening a FIFO for
  // reading would wait for a writer, and opening a device may act on it.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return missing(errno);
  if (!S_ISREG(status.st_mode)) return not_regular(path, status.st_mode);
  const std::uintmax_t cap = largest_file(kind);
  if (static_cast<std::uintmax_t>(status.st_size) > cap) {
    return refused(path, larger_than_the_cap(path, kind));
  }

  // Opened without blocking and checked again, in case something else took
  // the file's place since: then the descriptor is no regular file.
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) return missing(errno);
  if (::fstat(file.get(), &status) != 0) return missing(errno);
  if (!S_ISREG(status.st_mode)) return not_regular(path, status.st_mode);
  char chunk[8192];
  for (;;) {
    const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      // A file that opens but cannot be read counts as absent.
      const int error_number = errno;
      bytes.clear();
      return missing(error_number);
    }
    bytes.append(chunk, static_cast<std::size_t>(got));
    // A file that grew after its size was taken is still held to the cap.
    if (bytes.size() > cap) {
      bytes.clear();
      return refused(path, larger_than_the_cap(path, kind));
    }
  }
  return {FileRead::Outcome::read, path, {}, 0};
}

std::optional<fs::path> find_file(const std::vector<fs::path>& folders, const fs::path& relative) {
  for (const fs::path& folder : folders) {
    const fs::path candidate = folder.empty() ? relative : folder / relative;
    std::error_code error;
    if (fs::exists(fs::status(candidate, error))) return candidate;  // through symbolic links
  }
  return std::nullopt;
}

FileRead find_and_read(const std::vector<fs::path>& folders, const fs::path& relative,
                       FileKind kind, std::string& bytes) {
  bytes.clear();
  for (const fs::path& folder : folders) {
    const fs::path candidate = folder.empty() ? relative : folder / relative;
    FileRead found = read_file(candidate, kind, bytes);
    if (found.outcome != FileRead::Outcome::missing) return found;
  }
  return {};
}

std::string read_text_file(const fs::path& path, FileKind kind) {
  std::string bytes;
  const FileRead found = read_file(path, kind, bytes);
  if (found.outcome == FileRead::Outcome::refused) throw FileError(found.refusal);
  if (!found) {
    throw FileError("cannot read '" + path.string() + "': " + std::strerror(found.error_number));
  }
  try {
    return decode_text(bytes);
  } catch (const NotText& problem) {
    throw FileError(path.string() + ": " + problem.what());
  }
}

}  // namespace tractus::files
