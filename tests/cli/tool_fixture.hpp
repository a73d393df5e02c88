// The tractus executable run as a user runs it, for the tests of its
// commands: a folder of its own per test, the tool run there with its
// output caught, and the sound files it writes read back.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "written_sound.hpp"

namespace tractus::cli::tool_test {

namespace fs = std::filesystem;

struct ToolRun {
  int status = -1;
  int signal = 0;  ///< the signal that ended the tool, 0 when it exited
  std::string out;
  std::string err;
};

// How a run differs from a plain one.
struct RunSetup {
  fs::path working_folder{};   ///< empty: the test's
  fs::path standard_output{};  ///< empty: stdout.txt in the test's folder
  /// Larger writes fail; SIGXFSZ keeps its default action, which ends a
  /// process that does not see to it, as under a shell's `ulimit -f`.
  rlim_t file_size_limit = RLIM_INFINITY;
  rlim_t address_space_limit = RLIM_INFINITY;  ///< larger allocations fail (ulimit -v)
  std::vector<std::string> environment{};      ///< NAME=value, before the inherited ones
};

inline std::string contents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Each test runs the tool in a folder of its own, with stdout and stderr
// caught in files there.
class Tool : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Names of parameterised tests hold a slash.
    std::string name = test->name();
    std::replace(name.begin(), name.end(), '/', '-');
    folder_ = fs::temp_directory_path() / ("tractus-tool-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  ToolRun run(const std::vector<std::string>& arguments) const {
    std::vector<std::string> words{TRACTUS_TOOL};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const fs::path out = folder_ / "stdout.txt";
    const fs::path err = folder_ / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    ToolRun result;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
      int status = 0;
      waitpid(child, &status, 0);
      result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = contents(out);
    result.err = contents(err);
    return result;
  }

  // Starts the tool the way `setup` says; finish() waits for it.
  pid_t start(const std::vector<std::string>& arguments, const RunSetup& setup) const {
    std::vector<std::string> words{TRACTUS_TOOL};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = setup.environment;
    for (char** variable = environ; *variable != nullptr; ++variable)
      variables.push_back(*variable);
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    const fs::path out =
        setup.standard_output.empty() ? folder_ / "stdout.txt" : setup.standard_output;
    const fs::path err = folder_ / "stderr.txt";
    const pid_t child = fork();
    if (child == 0) {
      const int out_file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err_file = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out_file < 0 || err_file < 0 || dup2(out_file, 1) < 0 || dup2(err_file, 2) < 0)
        _exit(126);
      if (!setup.working_folder.empty() && chdir(setup.working_folder.c_str()) != 0) _exit(126);
      // As from an interactive shell, whatever the test runner ignores.
      signal(SIGINT, SIG_DFL);
      signal(SIGTERM, SIG_DFL);
      if (setup.file_size_limit != RLIM_INFINITY) {
        const rlimit limit{setup.file_size_limit, setup.file_size_limit};
        signal(SIGXFSZ, SIG_DFL);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
      }
      if (setup.address_space_limit != RLIM_INFINITY) {
        const rlimit limit{setup.address_space_limit, setup.address_space_limit};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
      }
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    return child;
  }

  ToolRun finish(pid_t child) const {
    ToolRun result;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child) {
      result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    result.out = contents(folder_ / "stdout.txt");
    result.err = contents(folder_ / "stderr.txt");
    return result;
  }

  ToolRun run(const std::vector<std::string>& arguments, const RunSetup& setup) const {
    return finish(start(arguments, setup));
  }

  // finish(), but a tool that still runs after `deadline` is killed and
  // reported as such (status and signal -1), so that a hang fails the test.
  ToolRun finish_within(pid_t child, std::chrono::milliseconds deadline) const {
    const auto started = std::chrono::steady_clock::now();
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() - started > deadline) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        ToolRun hung = finish(-1);
        hung.signal = -1;
        return hung;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ToolRun result = finish(-1);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
  }

  // The names in `folder`, so that a file made or left behind is seen.
  static std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  fs::path file(const std::string& name, const std::string& text = {}) const {
    const fs::path path = folder_ / name;
    if (!text.empty()) std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  fs::path folder_;
};

}  // namespace tractus::cli::tool_test
