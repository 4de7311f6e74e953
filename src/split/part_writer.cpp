// Part files for vesqor-split: the temporary folder, the part files handed to the copier, the
// final rename and the clean-up. O(1) per part.
#include "split/part_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "os/file_names.h"

namespace vesqor::split {

namespace {

namespace fs = std::filesystem;

// Drops trailing slashes but keeps "/" alone: "parts//" becomes "parts", so that filename() below
// is "parts" rather than empty and the final rename targets the folder itself.
std::string strip_slashes(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

}  // namespace

part_writer::part_writer(int in_fd, std::string in_name, std::string dir, int width,
                         std::atomic<uint64_t>& copied)
    : dir_(strip_slashes(std::move(dir))), width_(width) {
  struct stat st;
  // An existing dir is accepted only as an empty folder; a missing one (ENOENT) is fine, any other
  // stat failure is not.
  if (::stat(dir_.c_str(), &st) == 0) {
    std::error_code ec;
    if (!S_ISDIR(st.st_mode)) throw split_error(dir_ + ": exists and is not a folder");
    // With the error_code overload a failure also returns false, so ec tells a read error from a
    // folder that is not empty.
    if (!fs::is_empty(dir_, ec)) {
      throw split_error(ec ? error_text(dir_, "cannot read", ec.value())
                           : dir_ + ": exists and is not empty");
    }
  } else if (errno != ENOENT) {
    throw split_error(error_text(dir_, "cannot use", errno));
  }

  const fs::path path(dir_);
  // A bare name like "parts" has no parent path, so the temporary folder goes in the current
  // folder, beside dir, where the final rename moves it.
  const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // A hidden name with the process id and an attempt number, e.g. ".parts.vesqor-split-1234-0",
  // then -1, -2 while the name is taken.
  const std::string prefix =
      "." + path.filename().string() + ".vesqor-split-" + std::to_string(::getpid()) + "-";
  for (int attempt = 0;; ++attempt) {
    const std::string name = (parent / (prefix + std::to_string(attempt))).string();
    if (os::make_folder(name.c_str()) == 0) {
      tmp_ = name;
      break;
    }
    if (errno != EEXIST)
      throw split_error(error_text(dir_, "cannot create a folder beside it", errno));
  }
  // The destructor does not run when the constructor throws, so the temporary folder made above is
  // removed here.
  try {
    copier_.emplace(in_fd, std::move(in_name), copied);
    open_part();
  } catch (const split_error&) {
    std::error_code ec;
    fs::remove_all(tmp_, ec);
    throw;
  }
}

part_writer::~part_writer() {
  // Reset first: the copier's destructor stops its copy, closes every part file queued to it and
  // joins its thread before the folder is removed.
  copier_.reset();
  if (out_fd_ >= 0) ::close(out_fd_);
  if (!finished_) {
    std::error_code ec;
    fs::remove_all(tmp_, ec);
  }
}

void part_writer::open_part() {
  ++parts_;
  char name[32];
  // width_ is at least 5 from the caller; part 3 at width 5 gives "part-00003".
  std::snprintf(name, sizeof name, "part-%0*llu", width_, static_cast<unsigned long long>(parts_));
  // Messages name the path the part will have after the rename, though the file is written under
  // tmp_.
  out_name_ = dir_ + "/" + name + "/vesqor.in";
  const std::string folder = tmp_ + "/" + name;
  if (os::make_folder(folder.c_str()) != 0)
    throw split_error(error_text(out_name_, "cannot create", errno));
  out_fd_ = os::open((folder + "/vesqor.in").c_str(), O_WRONLY | O_CREAT | O_EXCL);
  if (out_fd_ < 0) throw split_error(error_text(out_name_, "cannot create", errno));
}

void part_writer::copy_ahead(uint64_t end) {
  copier_->queue(out_fd_, out_name_, end, false, false);
}

void part_writer::end_part(uint64_t offset) {
  // A failed copy ends the split here, not after the rest of the walk.
  if (copier_->failed()) copier_->wait();
  // close_after hands the descriptor to the copier, hence out_fd_ = -1 so the destructor does not
  // close it twice.
  copier_->queue(out_fd_, out_name_, offset, true, true);
  out_fd_ = -1;
  open_part();
}

void part_writer::finish() {
  // UINT64_MAX copies up to the end of the input into the last part.
  copier_->queue(out_fd_, out_name_, UINT64_MAX, false, true);
  out_fd_ = -1;
  copier_->wait();
  if (os::rename(tmp_.c_str(), dir_.c_str()) != 0) {
    throw split_error(error_text(dir_, "cannot move the parts into place", errno));
  }
  // Set only after the rename succeeds, so a failed rename still removes the temporary folder.
  finished_ = true;
}

}  // namespace vesqor::split
