/*
 * Runs the command-line tool as a child process with its stdout and stderr on pipes, so that tests
 * can see what it prints, how it ends and how much memory it holds. start_tool forks and hands
 * back the pid and the two read ends. ServeProcess keeps a server going: its constructor waits for
 * the first line of stdout and takes the port from it, and stop, which the destructor also calls,
 * reaps the child before draining stderr. run_serve_for does the whole cycle in one call, watching
 * both pipes until the child ends or time is up.
 */
#include "serve_process.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <regex>

namespace tractus::cli {

namespace {

using Clock = std::chrono::steady_clock;

struct Started {
  pid_t pid = -1;
  int out = -1;
  int err = -1;
};

Started start_tool(const std::vector<std::string>& arguments) {
  std::vector<std::string> words{TRACTUS_TOOL, "--data", TRACTUS_SOURCE_DIR, "serve"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::array<int, 2> out{};
  std::array<int, 2> err{};
  if (pipe(out.data()) != 0 || pipe(err.data()) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(err[0]);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached when execv fails. _exit skips the exit handlers and stdio buffers copied from the
    // test process.
    _exit(127);
  }
  // While the parent held these write ends, its reads would not reach the end of the stream once
  // the child is gone.
  close(out[1]);
  close(err[1]);
  return {pid, out[0], err[0]};
}

// Appends what `descriptor` has within `wait`; false at its end.
bool read_some(int descriptor, std::string& text, std::chrono::milliseconds wait) {
  pollfd wanted{descriptor, POLLIN, 0};
  // A timeout returns true, so read_rest goes on until the stream ends.
  if (poll(&wanted, 1, static_cast<int>(wait.count())) <= 0) return true;
  std::array<char, 4096> bytes{};
  const ssize_t count = read(descriptor, bytes.data(), bytes.size());
  if (count <= 0) return false;
  text.append(bytes.data(), static_cast<std::size_t>(count));
  return true;
}

std::string read_rest(int descriptor) {
  std::string text;
  while (read_some(descriptor, text, std::chrono::milliseconds(200))) {
  }
  return text;
}

}  // namespace

ServeProcess::ServeProcess(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"--port", "0"});
  const Started started = start_tool(arguments);
  pid_ = started.pid;
  out_ = started.out;
  err_ = started.err;
  const std::regex address(R"(http://[^ ]*:(\d+)/)");
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
  std::smatch found;
  while (Clock::now() < deadline && printed_.find('\n') == std::string::npos) {
    if (!read_some(out_, printed_, std::chrono::milliseconds(100))) break;
  }
  if (std::regex_search(printed_, found, address)) port_ = std::stoi(found[1].str());
}

ServeProcess::~ServeProcess() { static_cast<void>(stop()); }

bool ServeProcess::running() {
  if (pid_ < 0 || ended_) return false;
  int status = 0;
  // A child can be reaped once, so ended_ keeps the result and stop neither signals nor waits for
  // it again.
  ended_ = waitpid(pid_, &status, WNOHANG) == pid_;
  return !ended_;
}

double ServeProcess::resident_mb() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(status, line);) {
    // The figure is in kB: "VmRSS: 5120 kB" gives 5.0.
    if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0.0;
}

std::string ServeProcess::stop() {
  if (pid_ < 0) return {};
  if (running()) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  // A second stop, such as the destructor's, now returns before it touches the descriptors.
  pid_ = -1;
  std::string err = read_rest(err_);
  close(out_);
  close(err_);
  return err;
}

ServeRun run_serve_for(const std::vector<std::string>& arguments,
                       std::chrono::milliseconds timeout) {
  const Started started = start_tool(arguments);
  ServeRun run;
  const Clock::time_point deadline = Clock::now() + timeout;
  int status = 0;
  // Once it has said where it listens, a moment more for its warnings.
  Clock::time_point end = deadline;
  while (Clock::now() < end) {
    read_some(started.out, run.out, std::chrono::milliseconds(20));
    read_some(started.err, run.err, std::chrono::milliseconds(20));
    if (waitpid(started.pid, &status, WNOHANG) == started.pid) {
      // Exit status 2 gives 2; an end by SIGTERM, signal 15, gives 143.
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    // True until the end has been moved, so later passes do not put it off by another 300 ms.
    if (end == deadline && run.out.find('\n') != std::string::npos) {
      end = std::min(deadline, Clock::now() + std::chrono::milliseconds(300));
    }
  }
  if (run.status < 0) {
    kill(started.pid, SIGTERM);
    waitpid(started.pid, &status, 0);
  }
  run.out += read_rest(started.out);
  run.err += read_rest(started.err);
  close(started.out);
  close(started.err);
  return run;
}

}  // namespace tractus::cli
