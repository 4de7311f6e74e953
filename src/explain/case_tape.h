// One test case's items as the first pass read them, kept as the calls a sink heard, so the later
// passes replay them from memory instead of reading the input again. O(1) per call, 16 bytes each.
#pragma once

#include <concepts>
#include <cstdint>
#include <vector>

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

// Records up to `limit` calls (start_item, segments, runs of zero segments, runs of zero items);
// past that it keeps nothing more and is not complete, and the case must be read again.
class case_tape {
 public:
  explicit case_tape(size_t limit) : limit_(limit), room_(limit) {}

  void clear() {
    calls_.clear();
    complete_ = true;
    room_ = limit_;
  }
  bool complete() const { return complete_; }

  void start_item(int32_t i) { put({call::item, i, 0, 0}); }
  void operator()(int32_t start, int32_t end, int32_t rate) {
    put({call::segment, start, end, rate});
  }
  void zero_segments(uint64_t n) { put(counted(call::zeros, 0, n)); }
  void zero_items(int32_t first, uint64_t n) { put(counted(call::zero_items, first, n)); }

  // Plays the calls to sink as read_items would make them: a sink that does not hear items gets
  // runs of zero items as runs of zero segments. Stops once the sink has heard enough.
  template <class Sink>
  void play(Sink& sink) const {
    for (const entry& e : calls_) {
      if (heard_enough(sink)) return;
      switch (e.what) {
        case call::item:
          if constexpr (hears_items<Sink>) sink.start_item(e.a);
          break;
        case call::segment:
          sink(e.a, e.b, e.c);
          break;
        case call::zeros:
          sink.zero_segments(count_of(e));
          break;
        case call::zero_items:
          if constexpr (takes_zero_items<Sink>) {
            sink.zero_items(e.a, count_of(e));
          } else {
            sink.zero_segments(count_of(e));
          }
          break;
      }
    }
  }

 private:
  enum class call : int32_t { item, segment, zeros, zero_items };
  struct entry {
    call what;
    int32_t a, b, c;  // item, or segment start, end, rate; for runs b and c hold the count's halves
  };

  static entry counted(call what, int32_t a, uint64_t n) {
    return {what, a, static_cast<int32_t>(static_cast<uint32_t>(n)),
            static_cast<int32_t>(static_cast<uint32_t>(n >> 32))};
  }
  static uint64_t count_of(const entry& e) {
    return uint64_t{static_cast<uint32_t>(e.b)} | uint64_t{static_cast<uint32_t>(e.c)} << 32;
  }
  [[gnu::always_inline]] void put(const entry& e) {
    if (calls_.size() < room_) {
      calls_.push_back(e);
    } else if (complete_) {
      overflow();
    }
  }
  [[gnu::noinline]] void overflow() {
    complete_ = false;
    room_ = 0;
    calls_.clear();
  }

  size_t limit_;
  size_t room_;  // limit_ while complete, then 0: nothing more is kept
  std::vector<entry> calls_;
  bool complete_ = true;
};

}  // namespace vesqor::explain
