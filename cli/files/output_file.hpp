// Writing outputs so that a failure never costs the user a file: each one
// is written under a temporary name beside its target and renamed into place
// only when complete; the temporary is removed on failure (a full disk, the
// file size limit) and when SIGINT, SIGTERM, SIGHUP or SIGPIPE ends the
// tool.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tractus::cli {

/// Makes SIGINT, SIGTERM, SIGHUP and SIGPIPE remove every path registered
/// with RemovedOnSignal (and end a child registered with EndedOnSignal)
/// before the tool ends with that signal, as it would without the handler;
/// a signal the caller ignores stays ignored. SIGXFSZ is ignored, so that a
/// write past the file size limit fails as a write and is cleaned up.
void install_signal_cleanup();

/// Registers a path, a file or an empty folder, for removal should a signal
/// end the tool while this object lives. Files go before folders.
class RemovedOnSignal {
 public:
  explicit RemovedOnSignal(const std::filesystem::path& path);
  ~RemovedOnSignal();
  RemovedOnSignal(const RemovedOnSignal&) = delete;
  RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;

 private:
  int slot_ = -1;  ///< -1 when every slot was taken: the path is then only removed by its owner
};

/// A child process started with posix_spawnp and registered to be ended
/// and waited for before the cleanup. The signals of the cleanup are held back
/// from the start to the registration, so that no signal finds the child
/// running but unknown.
class EndedOnSignal {
 public:
  EndedOnSignal(const char* program, const posix_spawn_file_actions_t* actions,
                char* const* arguments);
  ~EndedOnSignal();
  EndedOnSignal(const EndedOnSignal&) = delete;
  EndedOnSignal& operator=(const EndedOnSignal&) = delete;

  /// 0 when the child started, else the error number of posix_spawnp.
  [[nodiscard]] int start_error() const { return start_error_; }
  [[nodiscard]] pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = 0;
  int start_error_ = 0;
};

/// An output file on its way to `target`. A regular file (or a new one) is
/// written at `path()`, a fresh temporary beside the target, and `commit()`
/// renames it over the target; until then the target is untouched, and the
/// temporary is removed when the object goes without a commit. A target
/// that exists and is no regular file (a device such as /dev/null, a pipe)
/// is written in place. The file written keeps the permissions of the one
/// it replaces. Throws CommandError (write failed), naming the target, when
/// the target is a folder or a file this process may not write, or the
/// temporary cannot be made.
class OutputFile {
 public:
  explicit OutputFile(const std::filesystem::path& target);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  /// Where the writer writes.
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  /// The target as the user named it, for messages.
  [[nodiscard]] const std::filesystem::path& target() const { return target_; }
  /// Puts the written file in place. Throws CommandError (write failed).
  void commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path path_;
  std::filesystem::path final_path_;  ///< the target with its links resolved
  bool in_place_ = false;
  bool committed_ = false;
  std::optional<RemovedOnSignal> cleanup_;
};

/// Writes `target` through `writer`, which gets the path to write; what
/// the writer throws passes on and leaves the target as it was.
void write_output(const std::filesystem::path& target,
                  const std::function<void(const std::filesystem::path&)>& writer);

/// Writes `text` (any bytes: a WAV file's too) to `target` the same way.
/// Throws CommandError (write failed) naming the target and the system's
/// reason ("No space left on device").
void write_text_output(const std::filesystem::path& target, std::string_view text);

/// A file the command reads or writes, with the option that names it.
struct NamedFile {
  std::string option;  ///< "-o", "--score-out", "the score", ...
  std::filesystem::path path;
};

/// Refuses (CommandError, bad option) an output that is one of the inputs,
/// one of `data_files` (the data files of tractus, which some run reads;
/// see utterance::data_files_below) or another output: compared by
/// resolved path, and by device and inode where both exist, so that a link
/// or a second name of a file is the file. Run before any work, so that
/// nothing is lost.
void refuse_shared_files(std::span<const NamedFile> inputs, std::span<const NamedFile> outputs,
                         std::span<const std::filesystem::path> data_files = {});

}  // namespace tractus::cli
