// The calls that differ between POSIX systems and Windows (src/os), run on both (Windows under
// wine): reads at an offset beside an ordered read, binary files, names past ASCII and past 260
// characters, folders, and the processors and memory the process is given.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <string>

#include "os/file_names.h"
#include "os/machine.h"
#include "os/positioned_io.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>

#include "os/windows/wide_name.h"
#else
#include <sched.h>
#include <unistd.h>
#endif

namespace vesqor {
namespace {

namespace fs = std::filesystem;

// A fresh folder for one test, removed after it.
class OsFiles : public testing::Test {
 protected:
  void SetUp() override {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    // A new folder each time: wine gives its processes the same few ids again and again.
    std::random_device random;
    do {
      root_ = fs::temp_directory_path() /
              ("vesqor-os-" + std::string(info->name()) + "-" + std::to_string(random()));
    } while (!fs::create_directory(root_));
  }
  // Best effort: std::filesystem under wine fails on folders past 260 characters.
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::string at(const std::string& name) const { return root_.string() + "/" + name; }

  static void write_file(const std::string& name, const std::string& text) {
    const int fd = os::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    ASSERT_GE(fd, 0) << name << ": " << errno;
    ASSERT_EQ(::write(fd, text.data(), static_cast<unsigned>(text.size())),
              static_cast<ssize_t>(text.size()));
    ASSERT_EQ(::close(fd), 0);
  }
  // The whole file, read with os::pread.
  static std::string read_file(const std::string& name) {
    const int fd = os::open(name.c_str(), O_RDONLY);
    if (fd < 0) return "(cannot open: " + std::to_string(errno) + ")";
    std::string text;
    char buf[64];
    ssize_t got;
    while ((got = os::pread(fd, buf, sizeof buf, text.size())) > 0) {
      text.append(buf, static_cast<size_t>(got));
    }
    ::close(fd);
    return got == 0 ? text : "(read error)";
  }

  fs::path root_;
};

// What vesqor-split does: one thread reads in order while another reads ahead at offsets. A read
// at an offset must not move the ordered read (on Windows it would, on the descriptor's handle).
TEST_F(OsFiles, ReadAtAnOffsetLeavesTheOrderedReadAlone) {
  const std::string name = at("in");
  write_file(name, "0123456789abcdef");
  const int fd = os::open(name.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  char buf[8];
  ASSERT_EQ(::read(fd, buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "0123");
  ASSERT_EQ(os::pread(fd, buf, 4, 10), 4);
  EXPECT_EQ(std::string(buf, 4), "abcd");
  ASSERT_EQ(::read(fd, buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "4567");
  ASSERT_EQ(os::pread(fd, buf, 8, 14), 2);  // a short read at the end
  EXPECT_EQ(std::string(buf, 2), "ef");
  EXPECT_EQ(os::pread(fd, buf, 8, 16), 0);                 // the end
  EXPECT_EQ(os::pread(fd, buf, 8, uint64_t{5} << 32), 0);  // far past it: 64-bit offsets
  ::close(fd);
  EXPECT_EQ(os::pread(-1, buf, 1, 0), -1);
}

// Line ends and every other byte go through as they are, both ways.
TEST_F(OsFiles, FilesAreBinary) {
  const std::string text = "1\n2\r\n\x1a\n\r";
  write_file(at("bin"), text);
  EXPECT_EQ(read_file(at("bin")), text);
  EXPECT_EQ(fs::file_size(root_ / "bin"), text.size());
}

// Names in UTF-8 with letters past ASCII, and a path of over 300 characters (Windows' limit is
// 260 without the \\?\ prefix): folders made, files written, read and renamed there.
TEST_F(OsFiles, NamesPastAsciiAndPastTheLengthLimit) {
  std::string folder =
      at("donn\xc3\xa9"
         "es-\xe6\x97\xa5\xe6\x9c\xac");
  ASSERT_EQ(os::make_folder(folder.c_str()), 0) << errno;
  const std::string segment(60, 'x');
  while (folder.size() < 320) {
    folder += "/" + segment;
    ASSERT_EQ(os::make_folder(folder.c_str()), 0) << folder.size() << ": " << errno;
  }
  const std::string file = folder +
                           "/\xc3\xbc"
                           "ber.in";
  write_file(file, "3\n");
  EXPECT_EQ(read_file(file), "3\n");
  ASSERT_EQ(os::rename(file.c_str(), (folder + "/moved").c_str()), 0) << errno;
  EXPECT_EQ(read_file(folder + "/moved"), "3\n");
  EXPECT_EQ(os::open(file.c_str(), O_RDONLY), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_TRUE(fs::is_directory(root_ / fs::u8path("donn\xc3\xa9"
                                                  "es-\xe6\x97\xa5\xe6\x9c\xac")));
}

// As mkdir(2) and rename(2): an existing folder is EEXIST; a rename replaces an empty folder and a
// file, not a folder with something in it.
TEST_F(OsFiles, FoldersAsOnPosix) {
  const std::string a = at("a"), b = at("b"), c = at("c");
  ASSERT_EQ(os::make_folder(a.c_str()), 0);
  EXPECT_EQ(os::make_folder(a.c_str()), -1);
  EXPECT_EQ(errno, EEXIST);
  write_file(a + "/f", "a");
  ASSERT_EQ(os::make_folder(b.c_str()), 0);
  ASSERT_EQ(os::rename(a.c_str(), b.c_str()), 0) << errno;
  EXPECT_EQ(read_file(b + "/f"), "a");
  EXPECT_FALSE(fs::exists(a));
  ASSERT_EQ(os::make_folder(c.c_str()), 0);
  write_file(c + "/g", "c");
  EXPECT_EQ(os::rename(b.c_str(), c.c_str()), -1);
  EXPECT_EQ(read_file(c + "/g"), "c");
  write_file(at("old"), "old");
  write_file(at("new"), "new");
  ASSERT_EQ(os::rename(at("new").c_str(), at("old").c_str()), 0);
  EXPECT_EQ(read_file(at("old")), "new");
}

// The count follows the process's affinity, not the machine's processors.
TEST(OsMachine, ProcessorsFollowTheAffinity) {
  const unsigned all = os::processors();
  EXPECT_GE(all, 1u);
#ifdef _WIN32
  DWORD_PTR process = 0, system = 0;
  ASSERT_TRUE(::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system));
  ASSERT_TRUE(::SetProcessAffinityMask(::GetCurrentProcess(), process & (~process + 1)));
  EXPECT_EQ(os::processors(), 1u);
  ::SetProcessAffinityMask(::GetCurrentProcess(), process);
#else
  cpu_set_t saved;
  ASSERT_EQ(::sched_getaffinity(0, sizeof saved, &saved), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &saved)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(os::processors(), 1u);
  ::sched_setaffinity(0, sizeof saved, &saved);
#endif
  EXPECT_EQ(os::processors(), all);
}

TEST(OsMachine, PhysicalMemoryIsKnown) {
  EXPECT_GE(os::physical_memory(), uint64_t{64} << 20);
}

#ifdef _WIN32
// UTF-8 decoded; long names made absolute and prefixed, slashes turned; short ones left alone.
TEST(OsWideName, DecodesAndPrefixesLongPaths) {
  EXPECT_EQ(os::wide_name("vesqor.in"), L"vesqor.in");
  EXPECT_EQ(os::wide_name("a/\xc3\xa9\xe6\x97\xa5"), L"a/\u00e9\u65e5");
  const std::string segment(100, 'y');
  const std::wstring wide_segment(100, L'y');
  const std::wstring local =
      os::wide_name(("C:/" + segment + "/" + segment + "/" + segment).c_str());
  EXPECT_EQ(local, L"\\\\?\\C:\\" + wide_segment + L"\\" + wide_segment + L"\\" + wide_segment);
  const std::wstring unc =
      os::wide_name(("\\\\host\\share\\" + segment + "\\" + segment + "\\" + segment).c_str());
  EXPECT_EQ(unc, L"\\\\?\\UNC\\host\\share\\" + wide_segment + L"\\" + wide_segment + L"\\" +
                     wide_segment);
  EXPECT_EQ(os::wide_name(("\\\\?\\C:\\" + segment).c_str()), L"\\\\?\\C:\\" + wide_segment);
  EXPECT_EQ(os::errno_of(ERROR_FILE_NOT_FOUND), ENOENT);
}
#endif

}  // namespace
}  // namespace vesqor
