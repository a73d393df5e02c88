#include "output_file.hpp"

#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>

#include "command_error.hpp"
#include "messages.hpp"

namespace tractus::cli {

namespace fs = std::filesystem;

namespace {

// A signal handler reaches nothing but static storage, so the paths to
// remove live in a fixed table of their own: a slot is claimed by the
// `claimed` flag and read by the handler once `ready` is set.
struct CleanupSlot {
  std::atomic<bool> claimed{false};
  std::atomic<bool> ready{false};
  std::array<char, PATH_MAX> path{};
};

constexpr int slot_count = 32;
// The signals that end the tool and leave nothing behind: an interrupt, a
// termination, the terminal gone, a reader of the output gone.
constexpr std::array<int, 4> cleaned_up_signals{SIGINT, SIGTERM, SIGHUP, SIGPIPE};
std::array<CleanupSlot, slot_count> cleanup_slots;
std::atomic<pid_t> running_child{0};

void clean_up_and_end(int signal_number) {
  // Only async-signal-safe calls from here on.
  const pid_t child = running_child.load();
  if (child > 0) {
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
  }
  // Files first: a folder goes once it is empty, in the second round.
  for (int round = 0; round < 2; ++round) {
    for (CleanupSlot& slot : cleanup_slots) {
      if (!slot.ready.load()) continue;
      if (round == 0) {
        unlink(slot.path.data());
      } else {
        rmdir(slot.path.data());
      }
    }
  }
  // The handler was installed to run once; the signal, raised again, ends
  // the tool with its usual status as soon as the handler returns.
  raise(signal_number);
}

}  // namespace

void install_signal_cleanup() {
  // A write past the file size limit (ulimit -f) fails with EFBIG instead
  // of ending the tool, so the command reports it and removes its
  // temporary as after any other failed write.
  signal(SIGXFSZ, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = clean_up_and_end;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : cleaned_up_signals) sigaddset(&action.sa_mask, signal_number);
  action.sa_flags = SA_RESETHAND;
  for (const int signal_number : cleaned_up_signals) {
    struct sigaction previous {};
    // A signal the caller chose to ignore stays ignored.
    if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
      continue;
    }
    sigaction(signal_number, &action, nullptr);
  }
}

RemovedOnSignal::RemovedOnSignal(const fs::path& path) {
  std::error_code error;
  const std::string absolute = fs::absolute(path, error).string();
  if (error || absolute.size() >= PATH_MAX) return;
  for (int i = 0; i < slot_count; ++i) {
    CleanupSlot& slot = cleanup_slots[i];
    if (slot.claimed.exchange(true)) continue;
    std::memcpy(slot.path.data(), absolute.c_str(), absolute.size() + 1);
    slot.ready.store(true);
    slot_ = i;
    return;
  }
}

RemovedOnSignal::~RemovedOnSignal() {
  if (slot_ < 0) return;
  cleanup_slots[slot_].ready.store(false);
  cleanup_slots[slot_].claimed.store(false);
}

EndedOnSignal::EndedOnSignal(const char* program, const posix_spawn_file_actions_t* actions,
                             char* const* arguments) {
  sigset_t ending;
  sigemptyset(&ending);
  for (const int signal_number : cleaned_up_signals) sigaddset(&ending, signal_number);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &ending, &previous);
  // The child starts with the mask the tool had.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setsigmask(&attributes, &previous);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  start_error_ = posix_spawnp(&pid_, program, actions, &attributes, arguments, environ);
  posix_spawnattr_destroy(&attributes);
  if (start_error_ == 0) running_child.store(pid_);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

EndedOnSignal::~EndedOnSignal() { running_child.store(0); }

namespace {

// The permissions a new file gets: everyone may read and write, less the
// umask. The umask can only be read by setting it.
mode_t new_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

OutputFile::OutputFile(const fs::path& target) : target_(target) {
  std::error_code error;
  const fs::file_status status = fs::status(target, error);
  if (fs::is_directory(status)) {
    throw CommandError(ExitCode::write_failed,
                       messages::cannot_write(target.string(), messages::is_a_folder));
  }
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    in_place_ = true;
    path_ = target;
    return;
  }
  // A file the user may not write stays as it is, though its folder would
  // let the rename replace it.
  if (fs::exists(status) && access(target.c_str(), W_OK) != 0) {
    throw CommandError(ExitCode::write_failed,
                       messages::cannot_write(target.string(), std::strerror(errno)));
  }
  // Beside the file a link points to, so that the rename keeps the link and
  // stays on one file system.
  fs::path resolved = fs::weakly_canonical(fs::absolute(target, error), error);
  if (error) resolved = fs::absolute(target);
  const fs::path folder = resolved.parent_path();
  if (!fs::is_directory(folder, error)) {
    throw CommandError(ExitCode::write_failed,
                       messages::cannot_write(target.string(), messages::no_such_folder));
  }
  // A short part of the name says whose temporary it is; the rest is unique.
  const std::string name = resolved.filename().string().substr(0, 64);
  std::string pattern = (folder / ("." + name + ".tractus-XXXXXX")).string();
  const int descriptor = mkstemp(pattern.data());
  if (descriptor < 0) {
    throw CommandError(ExitCode::write_failed,
                       messages::cannot_write(target.string(), std::strerror(errno)));
  }
  // A file replaced keeps its permissions; a new one gets the usual ones.
  struct stat existing {};
  fchmod(descriptor,
         stat(resolved.c_str(), &existing) == 0 ? existing.st_mode & 07777 : new_file_mode());
  close(descriptor);
  path_ = pattern;
  cleanup_.emplace(path_);
  final_path_ = resolved;
}

OutputFile::~OutputFile() {
  if (in_place_ || committed_) return;
  std::error_code ignored;
  fs::remove(path_, ignored);
}

void OutputFile::commit() {
  if (in_place_ || committed_) return;
  if (std::rename(path_.c_str(), final_path_.c_str()) != 0) {
    throw CommandError(ExitCode::write_failed,
                       messages::cannot_write(target_.string(), std::strerror(errno)));
  }
  committed_ = true;
}

void write_output(const fs::path& target, const std::function<void(const fs::path&)>& writer) {
  OutputFile file(target);
  writer(file.path());
  file.commit();
}

void write_text_output(const fs::path& target, std::string_view text) {
  write_output(target, [&](const fs::path& path) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    if (!file) {
      const int reason = errno;
      throw CommandError(
          ExitCode::write_failed,
          messages::cannot_write(target.string(), reason != 0 ? std::strerror(reason) : ""));
    }
  });
}

namespace {

// A file as the checks compare it: by device and inode when it exists, by
// the path it resolves to when it does not.
struct FileIdentity {
  fs::path path;
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
};

FileIdentity identity_of(const fs::path& path) {
  FileIdentity identity;
  identity.path = path;
  struct stat status {};
  if (stat(path.c_str(), &status) == 0) {
    identity.exists = true;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
  }
  return identity;
}

fs::path resolved_path(const fs::path& path) {
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
  if (error) resolved = path.lexically_normal();
  return resolved;
}

// Two paths that resolve to one file both exist or both do not, so only
// two that do not are compared by the paths they resolve to (which takes a
// lookup of every folder on the way).
bool same_file(const FileIdentity& a, const FileIdentity& b) {
  if (a.exists && b.exists) return a.device == b.device && a.inode == b.inode;
  if (a.exists != b.exists) return false;
  return resolved_path(a.path) == resolved_path(b.path);
}

}  // namespace

bool is_standard_output(const fs::path& path) {
  const FileIdentity named = identity_of(path);
  struct stat standard_output {};
  return named.exists && ::fstat(STDOUT_FILENO, &standard_output) == 0 &&
         named.device == standard_output.st_dev && named.inode == standard_output.st_ino;
}

void refuse_shared_files(std::span<const NamedFile> inputs, std::span<const NamedFile> outputs,
                         std::span<const fs::path> data_files) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    // A device or a pipe may take any number of outputs.
    std::error_code error;
    const fs::file_status status = fs::status(outputs[i].path, error);
    if (fs::exists(status) && !fs::is_regular_file(status)) continue;
    const FileIdentity output = identity_of(outputs[i].path);
    for (const NamedFile& input : inputs) {
      if (same_file(output, identity_of(input.path))) {
        throw CommandError(
            ExitCode::bad_option,
            messages::output_is_input(outputs[i].option, outputs[i].path.string(), input.option));
      }
    }
    for (const fs::path& data_file : data_files) {
      if (same_file(output, identity_of(data_file))) {
        throw CommandError(
            ExitCode::bad_option,
            messages::output_is_data_file(outputs[i].option, outputs[i].path.string(), data_file));
      }
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (same_file(output, identity_of(outputs[j].path))) {
        throw CommandError(ExitCode::bad_option,
                           messages::outputs_coincide(outputs[j].option, outputs[i].option,
                                                      outputs[i].path.string()));
      }
    }
  }
}

}  // namespace tractus::cli
