// One test case's items as the first pass read them, kept as the calls a sink heard, so the later
// passes replay them from memory instead of reading the input again. O(1) per call, 16 bytes each,
// in a block of `limit` calls allocated once (its pages are touched only as calls fill them).
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>

#include "input/read_case.h"

namespace vesqor::explain {

// A sink that can say it has heard enough of the test case; the rest is then not played to it.
template <class Sink>
concept stops_early = requires(const Sink& sink) {
  { sink.done() } -> std::same_as<bool>;
};

template <class Sink>
bool heard_enough(const Sink& sink) {
  if constexpr (stops_early<Sink>) {
    return sink.done();
  } else {
    return false;
  }
}

// Records up to `limit` calls (start_item and segments), and the rest of a test case cut short;
// past the limit it keeps nothing more and is not complete, and the case must be read again.
class case_tape {
 public:
  explicit case_tape(size_t limit)
      : limit_(limit), room_(limit), calls_(std::make_unique_for_overwrite<entry[]>(limit)) {}

  void clear() {
    size_ = 0;
    rest_.reset();
    complete_ = true;
    room_ = limit_;
  }
  bool complete() const { return complete_; }

  void start_item(int32_t i) { put({call::item, i, 0, 0}); }
  [[gnu::always_inline]] void operator()(int32_t start, int32_t end, int32_t rate) {
    put({call::segment, start, end, rate});
  }
  void cut_short(const zero_rest& rest) { rest_ = rest; }

  // Plays the calls to sink as read_items made them. Stops once the sink has heard enough.
  template <class Sink>
  void play(Sink& sink) const {
    for (size_t i = 0; i < size_; ++i) {
      if (heard_enough(sink)) return;
      const entry& e = calls_[i];
      if (e.what == call::item) {
        sink.start_item(e.a);
      } else {
        sink(e.a, e.b, e.c);
      }
    }
    if (rest_ && !heard_enough(sink)) sink.cut_short(*rest_);
  }

 private:
  enum class call : int32_t { item, segment };
  struct entry {
    call what;
    int32_t a, b, c;  // item, or segment start, end, rate
  };

  [[gnu::always_inline]] void put(const entry& e) {
    if (size_ < room_) {
      calls_[size_++] = e;
    } else if (complete_) {
      overflow();
    }
  }
  [[gnu::noinline]] void overflow() {
    complete_ = false;
    room_ = 0;
    size_ = 0;
  }

  size_t limit_;
  size_t room_;  // limit_ while complete, then 0: nothing more is kept
  std::unique_ptr<entry[]> calls_;
  size_t size_ = 0;
  std::optional<zero_rest> rest_;
  bool complete_ = true;
};

}  // namespace vesqor::explain
