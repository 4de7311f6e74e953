// Names what makes a test case degenerate, where no schedule stands behind the answer: K <= 0,
// T <= 0, a negative or wrapping length, a negative rate, scores that may wrap. O(1) per segment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "explain/number_text.h"
#include "explain/witness/verify_witness.h"
#include "solver/wrapping.h"
#include "timeline/segment.h"

namespace vesqor::explain {

class degeneracy {
 public:
  degeneracy(int32_t speedup, int32_t target) : speedup_(speedup), target_(target) {}

  void add(uint32_t seq, const timeline_segment& s) {
    const int32_t len = segment_len(s.start, s.end);
    if (length_wraps(s.start, s.end)) note(wrapping_, seq, s);
    if (len < 0) note(negative_len_, seq, s);
    if (s.rate < 0) note(negative_rate_, seq, s);
    gains_.add(gain(len, s.rate));
  }

  // One line per kind found, with how many segments show it and the first of them.
  std::vector<std::string> reasons() const {
    std::vector<std::string> out;
    if (!found()) return out;
    if (speedup_ < 1) {
      out.push_back("speed-up K = " + std::to_string(speedup_) +
                    " is below 1: skipped segments take infinite, undefined or negative time");
    }
    if (target_ < 1) {
      out.push_back("target T = " + std::to_string(target_) +
                    " is below 1: it is reached before anything is scored");
    }
    describe(out, wrapping_, "length that wraps in 32 bits");
    describe(out, negative_len_, "negative length");
    describe(out, negative_rate_, "negative rate");
    if (gains_.passed()) {
      out.push_back("scores may wrap: the gains add up past 2^63 - 2^31 in magnitude");
    }
    return out;
  }

 private:
  struct kind {
    uint64_t count = 0;
    uint32_t seq = 0;
    timeline_segment first{};
  };

  // Whether anything makes the case degenerate.
  bool found() const {
    return speedup_ < 1 || target_ < 1 || wrapping_.count != 0 || negative_len_.count != 0 ||
           negative_rate_.count != 0 || gains_.passed();
  }

  static void note(kind& k, uint32_t seq, const timeline_segment& s) {
    if (k.count++ == 0) {
      k.seq = seq;
      k.first = s;
    }
  }

  static void describe(std::vector<std::string>& out, const kind& k, const char* what) {
    if (k.count == 0) return;
    out.push_back(std::string(what) + ": " + std::to_string(k.count) + " segment" +
                  (k.count == 1 ? "" : "s") + ", the first is segment " +
                  std::to_string(uint64_t{k.seq} + 1) + " (" + segment_text(k.first) + ")");
  }

  int32_t speedup_;
  int32_t target_;
  kind wrapping_, negative_len_, negative_rate_;
  gain_tally gains_;
};

}  // namespace vesqor::explain
