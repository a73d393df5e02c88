// `tractus serve` run as its own process, as a user runs it, so that a
// fault that ends it shows as its end and its memory can be read.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace tractus::cli {

class ServeProcess {
 public:
  /// Starts the tool with `--data` the source tree, `serve --port 0` and
  /// `arguments`, and waits for the line that says where it listens.
  explicit ServeProcess(std::vector<std::string> arguments = {});
  ~ServeProcess();
  ServeProcess(const ServeProcess&) = delete;
  ServeProcess& operator=(const ServeProcess&) = delete;

  /// The port it listens on; 0 when it printed no address.
  [[nodiscard]] int port() const { return port_; }
  /// What it printed on stdout before it listened.
  [[nodiscard]] const std::string& printed() const { return printed_; }
  /// Whether it still runs.
  [[nodiscard]] bool running();
  /// Its resident memory, MB.
  [[nodiscard]] double resident_mb() const;
  /// Ends it and returns what it wrote on stderr.
  std::string stop();

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
  int out_ = -1;
  int err_ = -1;
  int port_ = 0;
  std::string printed_;
};

/// What `tractus --data SOURCE serve arguments` prints on stdout and
/// stderr until it has said where it listens (and a moment more), or until
/// it ends, within `timeout`; and its exit status (-1 while it still ran:
/// it is ended then).
struct ServeRun {
  std::string out;
  std::string err;
  int status = -1;
};
[[nodiscard]] ServeRun run_serve_for(const std::vector<std::string>& arguments,
                                     std::chrono::milliseconds timeout);

}  // namespace tractus::cli
