// The policy by which every front end opens a file: a regular file of at
// most its kind's cap is read whole; anything else in its place is refused
// at once with its path and what it is, without reading it (a FIFO would
// block the read, a device fill the memory); a search over folders ends at
// a refused file.
#include "tractus/input_file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace tractus::files {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Gives each test an empty folder of its own under the system's temporary directory and removes it
// afterwards. The tests fill it with files, links, FIFOs and sockets, then check what the reading
// and searching functions report for them.
class InputFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps runs at the same time apart, the test name the tests within one run.
    folder_ = fs::temp_directory_path() /
              ("tractus-input-file-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that died before TearDown leaves its folder behind, and process ids come round again;
    // on such leftovers mkfifo and bind would fail because the name is taken.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The name may hold folders, as in b/data/presets.json. Binary mode keeps line ends as given,
  // and the temporary stream closes at the end of its statement, so the bytes are in the file
  // before the path is returned.
  fs::path write(const std::string& name, const std::string& bytes) const {
    const fs::path path = folder_ / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  fs::path folder_;
};

// Kept by hand: a kind left out here is skipped by the loops below.
constexpr FileKind every_kind[] = {FileKind::data,  FileKind::score,  FileKind::tube,
                                   FileKind::track, FileKind::vowels, FileKind::wav};

TEST_F(InputFile, EveryKindHasItsCap) {
  constexpr std::uintmax_t megabyte = std::uintmax_t{1024} * 1024;
  EXPECT_EQ(largest_file(FileKind::data), 16 * megabyte);
  EXPECT_EQ(largest_file(FileKind::score), 64 * megabyte);
  EXPECT_EQ(largest_file(FileKind::tube), 16 * megabyte);
  EXPECT_EQ(largest_file(FileKind::track), 16 * megabyte);
  EXPECT_EQ(largest_file(FileKind::vowels), megabyte);
  EXPECT_EQ(largest_file(FileKind::wav), 512 * megabyte);
  // A file of the cap is read, one byte more is refused unread (the files
  // are sparse, so nothing is written).
  const fs::path path = write("sized.txt", "");
  // Not empty at first, so the check after the first refusal shows that read_file clears the
  // caller's buffer.
  std::string bytes = "old";
  for (const FileKind kind : every_kind) {
    fs::resize_file(path, largest_file(kind) + 1);
    const FileRead refused = read_file(path, kind, bytes);
    EXPECT_EQ(refused.outcome, FileRead::Outcome::refused);
    EXPECT_EQ(refused.path, path);
    // The caps are whole multiples of 1024 * 1024 bytes, so the division is exact: 16777216 /
    // 1048576 gives "16 MB".
    EXPECT_EQ(refused.refusal, path.string() + " is larger than " +
                                   std::to_string(largest_file(kind) / megabyte) + " MB");
    EXPECT_TRUE(bytes.empty());
  }
  // Vowels have the smallest cap, so reading a full file takes only 1 MB of memory.
  fs::resize_file(path, largest_file(FileKind::vowels));
  const FileRead read = read_file(path, FileKind::vowels, bytes);
  EXPECT_EQ(read.outcome, FileRead::Outcome::read);
  EXPECT_TRUE(read);
  EXPECT_EQ(bytes.size(), largest_file(FileKind::vowels));
}

TEST_F(InputFile, WhatIsNoRegularFileIsRefusedAtOnceWithItsPath) {
  const fs::path fifo = folder_ / "fifo";
  // Nothing opens the other end, so a blocking open for reading would hang the test rather than
  // fail it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path socket_path = folder_ / "socket";
  const int socket_descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address starts zeroed and the last byte is never written, so the path stays terminated; it
  // must fit in sun_path, or bind would use a shortened one.
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  // Binding is what creates the socket's entry in the folder.
  ASSERT_EQ(bind(socket_descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address),
            0);
  const fs::path link_to_device = folder_ / "zero";
  // The refusal names the link's own path but the type of what it points to.
  fs::create_symlink("/dev/zero", link_to_device);
  const std::pair<fs::path, const char*> cases[] = {
      {fifo, "a FIFO"},
      {"/dev/zero", "a device"},
      {"/dev/urandom", "a device"},
      {link_to_device, "a device"},
      {folder_, "a folder"},
      {socket_path, "a socket"},
  };
  for (const auto& [path, what] : cases) {
    for (const FileKind kind : every_kind) {
      std::string bytes;
      const FileRead refused = read_file(path, kind, bytes);
      EXPECT_EQ(refused.outcome, FileRead::Outcome::refused) << path;
      EXPECT_EQ(refused.refusal, path.string() + " is not a regular file but " + what);
      EXPECT_TRUE(bytes.empty());
    }
    // read_text_file throws the same wording that read_file returns as its refusal.
    try {
      (void)read_text_file(path, FileKind::score);
      ADD_FAILURE() << "read " << path;
    } catch (const FileError& error) {
      EXPECT_EQ(std::string(error.what()), path.string() + " is not a regular file but " + what);
    }
  }
  close(socket_descriptor);
}

TEST_F(InputFile, AMissingFileSaysWhyAndATextFileIsDecoded) {
  std::string bytes;
  const FileRead missing = read_file(folder_ / "none.json", FileKind::score, bytes);
  EXPECT_EQ(missing.outcome, FileRead::Outcome::missing);
  EXPECT_EQ(missing.error_number, ENOENT);
  EXPECT_TRUE(missing.path.empty());
  // A link to nothing counts as missing, not as refused.
  fs::create_symlink(folder_ / "nowhere", folder_ / "dangling");
  EXPECT_EQ(read_file(folder_ / "dangling", FileKind::score, bytes).outcome,
            FileRead::Outcome::missing);
  try {
    (void)read_text_file(folder_ / "none.json", FileKind::score);
    ADD_FAILURE();
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()),
              "cannot read '" + (folder_ / "none.json").string() + "': No such file or directory");
  }
  // The literal is split because "\xBF1" would take the 1 as a further hex digit.
  EXPECT_EQ(read_text_file(write("bom.txt",
                                 "\xEF\xBB\xBF"
                                 "1 2\r\n3 4\r"),
                           FileKind::tube),
            "1 2\n3 4\n");
  const fs::path not_text = write("nul.txt", std::string("1 2\n3\0", 6));
  try {
    (void)read_text_file(not_text, FileKind::tube);
    ADD_FAILURE();
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()), not_text.string() +
                                             ": line 2, column 2: a NUL byte, "
                                             "which no text file holds");
  }
}

// A search takes the first folder where the file is there; a refused file
// ends it, so that the caller learns what stands in the way instead of
// reading another folder's file.
TEST_F(InputFile, ASearchEndsAtTheFirstFileThereReadOrRefused) {
  const fs::path relative = "data/presets.json";
  // Each file holds its folder's letter, so the bytes show which one was read; folder a is never
  // created.
  write("b/data/presets.json", "b");
  write("c/data/presets.json", "c");
  const std::vector<fs::path> folders{folder_ / "a", folder_ / "b", folder_ / "c"};
  std::string bytes;
  const FileRead from_b = find_and_read(folders, relative, FileKind::data, bytes);
  EXPECT_EQ(from_b.path, folder_ / "b" / relative);
  EXPECT_EQ(bytes, "b");
  EXPECT_EQ(find_file(folders, relative), folder_ / "b" / relative);

  // mkfifo fails on a name that exists, so the file goes first.
  fs::remove(folder_ / "b" / relative);
  ASSERT_EQ(mkfifo((folder_ / "b" / relative).c_str(), 0600), 0);
  const FileRead refused = find_and_read(folders, relative, FileKind::data, bytes);
  EXPECT_EQ(refused.outcome, FileRead::Outcome::refused);
  EXPECT_EQ(refused.path, folder_ / "b" / relative);
  // The buffer held "b" from the search before; empty now, it shows that neither the old bytes nor
  // the readable file in c came through.
  EXPECT_TRUE(bytes.empty());
  // find_file reports the FIFO's path as well, leaving the refusal to the read.
  EXPECT_EQ(find_file(folders, relative), folder_ / "b" / relative);

  EXPECT_EQ(find_and_read({folder_ / "a"}, relative, FileKind::data, bytes).outcome,
            FileRead::Outcome::missing);
  EXPECT_EQ(find_file({folder_ / "a"}, relative), std::nullopt);
}

}  // namespace
}  // namespace tractus::files
