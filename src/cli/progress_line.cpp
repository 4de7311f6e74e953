// The progress line's thread: sleeps a quarter of a second at a time, then rewrites the line
// ("\r", text, erase to the end of the line); and say(), which clears it first. About 20
// microseconds per refresh.
#include "cli/progress_line.h"

#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "os/positioned_io.h"

namespace vesqor {

namespace {

// Held for every write of a line and of say(), and for the lines' state.
std::mutex screen_mutex;
progress_line* active_line = nullptr;  // the line whose thread runs, if any

std::string megabytes(uint64_t bytes) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return buf;
}

void put(int fd, const std::string& s) {
  const ssize_t ignored = os::write(fd, s.data(), s.size());
  static_cast<void>(ignored);  // a terminal that cannot be written shows nothing: no harm done
}

}  // namespace

std::string progress_text(const char* name, uint64_t done, uint64_t total, double seconds) {
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  std::string s = std::string(name) + ": " + megabytes(done);
  if (total != 0) {
    s += " of " + megabytes(total) + " (" +
         std::to_string(done >= total ? 100 : done * 100 / total) + "%)";
  }
  s += ", " + megabytes(static_cast<uint64_t>(rate)) + "/s";
  if (total != 0 && rate > 0) {
    const auto left =
        static_cast<uint64_t>(static_cast<double>(total > done ? total - done : 0) / rate + 0.5);
    char buf[32];
    std::snprintf(buf, sizeof buf, ", %llu:%02llu left", static_cast<unsigned long long>(left / 60),
                  static_cast<unsigned long long>(left % 60));
    s += buf;
  }
  return s;
}

void say(const char* format, ...) {
  const std::lock_guard<std::mutex> lock(screen_mutex);
  if (active_line != nullptr) active_line->clear();
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fflush(stderr);
}

progress_line::source progress_line::offset_of(int input, uint64_t total) {
  return [input, total]() -> std::optional<progress_figure> {
    const off_t at = ::lseek(input, 0, SEEK_CUR);
    if (at < 0) return std::nullopt;
    return progress_figure{static_cast<uint64_t>(at), total};
  };
}

progress_line::progress_line(const char* name, source figure, bool writes_as_it_goes, int out,
                             clock::duration after, clock::duration every)
    : name_(name), figure_(std::move(figure)), out_(out), after_(after), every_(every) {
  if (::isatty(out_) == 1 && !(writes_as_it_goes && ::isatty(1) == 1)) {
    const std::lock_guard<std::mutex> lock(screen_mutex);
    active_line = this;
    thread_ = std::thread([this] { run(); });
  }
}

progress_line::~progress_line() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(screen_mutex);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
  const std::lock_guard<std::mutex> lock(screen_mutex);
  active_line = nullptr;
}

void progress_line::clear() {
  if (shown_) put(out_, "\r\033[K");
  shown_ = false;
}

void progress_line::run() {
  uint64_t done = 0;  // the furthest seen: a pass that reads a part again does not count
  std::unique_lock<std::mutex> lock(screen_mutex);
  clock::time_point next = start_ + after_;
  while (!wake_.wait_until(lock, next, [this] { return stop_; })) {
    const double seconds = std::chrono::duration<double>(clock::now() - start_).count();
    if (const std::optional<progress_figure> f = figure_()) {
      done = std::max(done, f->done);
      put(out_, "\r" + progress_text(name_, done, f->total, seconds) + "\033[K");
      shown_ = true;
    }
    next += every_;
  }
  clear();
}

}  // namespace vesqor
