// A FUSE file system whose reads fail like a failing disk: the file "at-N" holds the bytes of a
// source file, and every read at or past byte N fails with EIO; in "once-N", only the first such
// read of each open fails, and every later read of the same bytes succeeds, as a transient fault.
// Used by tests/fault/read_fault.sh.
//
// Usage: failing_fs SOURCE MOUNTPOINT [FUSE options]   (unmount with fusermount3 -u or umount)
// Files are opened with direct I/O, so each read(2) of a tool reaches this code: no page cache or
// read-ahead stands between the fault and the tool. A read that starts before N and ends past it
// returns the bytes before N; the next one fails.
#define FUSE_USE_VERSION 31
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

int source_fd = -1;
off_t source_size = 0;

// The fault offset named by "/at-N" or "/once-N", or -1 for any other path; once: which one.
off_t fault_offset(const char* path, bool* once = nullptr) {
  std::string_view name(path);
  const bool transient = name.substr(0, 6) == "/once-";
  if (!transient && name.substr(0, 4) != "/at-") return -1;
  name.remove_prefix(transient ? 6 : 4);
  uint64_t n = 0;
  const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
  if (ec != std::errc() || end != name.data() + name.size()) return -1;
  if (once != nullptr) *once = transient;
  return static_cast<off_t>(n);
}

int get_attr(const char* path, struct stat* st, fuse_file_info*) {
  std::memset(st, 0, sizeof *st);
  if (std::strcmp(path, "/") == 0) {
    st->st_mode = S_IFDIR | 0555;
    st->st_nlink = 2;
    return 0;
  }
  if (fault_offset(path) < 0) return -ENOENT;
  st->st_mode = S_IFREG | 0444;
  st->st_nlink = 1;
  st->st_size = source_size;
  return 0;
}

int open_file(const char* path, fuse_file_info* fi) {
  if (fault_offset(path) < 0) return -ENOENT;
  if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  fi->direct_io = 1;
  // Each open of a once-N file has its fault still to come.
  fi->fh = reinterpret_cast<uint64_t>(new std::atomic<bool>(false));
  return 0;
}

int release_file(const char*, fuse_file_info* fi) {
  delete reinterpret_cast<std::atomic<bool>*>(fi->fh);
  return 0;
}

int read_file(const char* path, char* buf, size_t size, off_t offset, fuse_file_info* fi) {
  bool once = false;
  const off_t fault = fault_offset(path, &once);
  if (fault < 0) return -ENOENT;
  auto& failed = *reinterpret_cast<std::atomic<bool>*>(fi->fh);
  if (!once || !failed.load()) {
    if (offset >= fault && !(once && failed.exchange(true))) return -EIO;
    if (offset<fault&& static_cast<off_t>(size)> fault - offset) {
      size = static_cast<size_t>(fault - offset);
    }
  }
  const ssize_t got = ::pread(source_fd, buf, size, offset);
  return got < 0 ? -errno : static_cast<int>(got);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: failing_fs SOURCE MOUNTPOINT [FUSE options]\n", stderr);
    return 2;
  }
  source_fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (source_fd < 0 || ::fstat(source_fd, &st) != 0) {
    std::perror(argv[1]);
    return 2;
  }
  source_size = st.st_size;
  fuse_operations ops{};
  ops.getattr = get_attr;
  ops.open = open_file;
  ops.read = read_file;
  ops.release = release_file;
  // FUSE takes the program name, the mount point and the options: the source is ours.
  argv[1] = argv[0];
  return fuse_main(argc - 1, argv + 1, &ops, nullptr);
}
