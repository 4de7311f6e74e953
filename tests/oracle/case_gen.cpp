// Random cases for the oracle runs. Values come from small per-case pools so ties are common;
// targets are tuned to land next to the scores a case can reach. O(size of the case).
#include "oracle/case_gen.h"

#include <algorithm>
#include <random>

#include "support/random_source.h"

namespace vesqor::oracle {

namespace {

// Bounds of a 32-bit signed value; the builder works in int64_t and narrows to int32_t only when
// it stores a field, so sums such as base + offset cannot overflow first.
constexpr int64_t int_max = 2147483647;
constexpr int64_t int_min = -int_max - 1;

// Counts every gain by its size, so negative rates add too; end - start is taken in int64_t (up to
// 2^32 - 1) and the product in __int128, so no term or sum overflows.
__int128 positive_gains(const test_case& c) {
  __int128 sum = 0;
  for (const item& it : c.items) {
    for (const listed_segment& g : it.segs) {
      const __int128 gain = __int128{int64_t{g.end} - g.start} * g.rate;
      sum += gain < 0 ? -gain : gain;
    }
  }
  return sum;
}

// Halves every rate until the gains, counted without sign, sum to at most 2^62.
void cap_gains(test_case& c) {
  // Integer halving rounds toward zero, so rates of either sign shrink until the loop ends.
  // Example: two items, each one segment of length and rate int_max, give about 2^63; one pass
  // makes each rate 1073741823, and the sum drops to about 2^62 - 2^32 - 2^31, under the cap.
  while (positive_gains(c) > (__int128{1} << 62)) {
    for (item& it : c.items) {
      for (listed_segment& g : it.segs) g.rate /= 2;
    }
  }
}

// False as soon as a segment starts before the previous end, or the first before 0; an item with
// no segments counts as in order.
bool in_order(const item& it) {
  int64_t pos = 0;
  for (const listed_segment& g : it.segs) {
    if (g.start < pos) return false;
    pos = g.end;
  }
  return true;
}

// One builder makes one case; adding or moving a draw changes what every later draw in that case
// returns.
class builder : private test::random_source {
 public:
  explicit builder(uint64_t seed) : random_source(seed) {}

  // The scales are drawn first because rate_pool, random_item and target read them, and cap_gains
  // runs before target so the target is tuned to the capped gains.
  test_case well_behaved() {
    pos_scale_ = pick(3);
    rate_scale_ = pick(3);
    rate_pool();
    test_case c;
    const int n = chance(25) ? 0 : 1 + pick(chance(8) ? 8 : 4);
    for (int i = 0; i < n; ++i) c.items.push_back(random_item(chance(10) ? 12 : 5));
    cap_gains(c);
    c.speedup = speedup();
    c.target = target(c);
    return c;
  }

  // Runs the same draws as well_behaved first, then alters that case; only disorder caps the gains
  // again, since it can add segments.
  test_case twisted(twist t) {
    test_case c = well_behaved();
    switch (t) {
      case twist::negative_rates:
        negate_rates(c);
        break;
      case twist::disorder:
        disorder(c);
        cap_gains(c);
        break;
      case twist::zero_speedup:
        c.speedup = 0;
        break;
      case twist::negative_speedup:
        c.speedup = static_cast<int32_t>(chance(5)   ? int_min
                                         : chance(2) ? -between(1, 3)
                                                     : -between(4, int_max));
        break;
    }
    return c;
  }

 private:
  static int32_t narrow(int64_t v) { return static_cast<int32_t>(v); }

  // Segments of a case draw from this pool of one to three rates, which makes ties common; scale 2
  // keeps rates near 1e9, 2e9, int_max or powers of two, where products and sums reach their
  // limits.
  void rate_pool() {
    pool_.clear();
    const int size = 1 + pick(3);
    for (int i = 0; i < size; ++i) {
      if (rate_scale_ == 0) {
        pool_.push_back(between(1, 6));
      } else if (rate_scale_ == 1) {
        pool_.push_back(between(1, 100000));
      } else {
        switch (pick(6)) {
          case 0:
            pool_.push_back(1000000000 + between(-3, 3));
            break;
          case 1:
            pool_.push_back(2000000000 + between(-3, 3));
            break;
          case 2:
            pool_.push_back(int_max - pick(3));
            break;
          case 3:
            pool_.push_back(int64_t{1} << pick(31));
            break;
          default:
            pool_.push_back(between(1, int_max));
        }
      }
    }
  }

  int64_t rate() { return chance(5) ? 0 : pool_[pick(static_cast<int>(pool_.size()))]; }

  // At the largest scale int_max itself is often drawn, so segments can end at the last 32-bit
  // position.
  int64_t length() {
    if (pos_scale_ == 0) return between(0, 12);
    if (pos_scale_ == 1) return between(0, 3000);
    return chance(3) ? int_max : between(0, int_max);
  }

  // Sorted cut points, with repeats, paired into segments: in order, touching or apart, some of
  // length zero.
  item random_item(int max_segments) {
    item it{narrow(length()), {}};
    const int m = chance(6) ? 0 : 1 + pick(max_segments);
    std::vector<int64_t> cuts;
    for (int k = 0; k < 2 * m; ++k) {
      // A repeated cut gives a zero-length or touching segment; cuts at 0 or len put segments on
      // the item's edges.
      if (!cuts.empty() && chance(6)) {
        cuts.push_back(cuts[static_cast<size_t>(pick(static_cast<int>(cuts.size())))]);
      } else if (chance(10)) {
        cuts.push_back(chance(2) ? 0 : it.len);
      } else {
        cuts.push_back(between(0, it.len));
      }
    }
    // Sorting makes each pair start at or after the previous end. Example: cuts 0, 3, 3, 3, 7, 10
    // give [0,3], [3,3] and [7,10].
    std::sort(cuts.begin(), cuts.end());
    for (int j = 0; j < m; ++j) {
      it.segs.push_back({narrow(cuts[2 * j]), narrow(cuts[2 * j + 1]), narrow(rate())});
    }
    return it;
  }

  // Never below 1 here; zero and negative speedups come only from twisted.
  int32_t speedup() {
    switch (pick(10)) {
      case 0:
      case 1:
      case 2:
        return 1;
      case 3:
      case 4:
        return narrow(between(2, 4));
      case 5:
      case 6:
        return narrow(between(5, 1000));
      case 7:
        return narrow(int_max - pick(2));
      default:
        return narrow(between(1000000, int_max));
    }
  }

  // Keeps targets in [1, int_max]; int_max + 3, for example, becomes int_max.
  static int64_t boundary_target(int64_t base, int64_t offset) {
    return std::clamp<int64_t>(base + offset, 1, int_max);
  }

  int64_t near_boundary() {
    static const int64_t bases[] = {1000000000, 2000000000, int_max};
    return boundary_target(bases[pick(3)], between(-3, 3));
  }

  int32_t target(test_case& c) {
    const __int128 total = positive_gains(c);
    switch (pick(7)) {
      case 0: {  // a boundary target, with one unit segment added so the total lands beside it
        const int64_t t = near_boundary();
        // Adding a unit segment of rate want brings the total to t plus an offset between -3 and
        // 2. Example: t = 1000000000, total 999999990 and offset -1 give want = 9 and a total of
        // 999999999. When want falls outside [1, int_max], no item is added and t is still
        // returned.
        const __int128 want = __int128{t} + between(-3, 2) - total;
        if (want >= 1 && want <= int_max) {
          item it{narrow(between(1, pos_scale_ == 2 ? int_max : 20)), {}};
          // at stops at len - 1, so [at, at + 1] lies inside the item.
          const int64_t at = between(0, it.len - 1);
          it.segs.push_back({narrow(at), narrow(at + 1), narrow(static_cast<int64_t>(want))});
          const size_t where = static_cast<size_t>(pick(static_cast<int>(c.items.size()) + 1));
          c.items.insert(c.items.begin() + static_cast<std::ptrdiff_t>(where), it);
        }
        return narrow(t);
      }
      case 1:
        return narrow(near_boundary());
      case 2: {  // the gains of some segments, give or take 2
        __int128 sum = 0;
        for (const item& it : c.items) {
          for (const listed_segment& g : it.segs) {
            if (chance(2)) sum += __int128{int64_t{g.end} - g.start} * g.rate;
          }
        }
        // The check keeps sum + 2 within 32 bits; max with 1 keeps the target positive when no
        // gain was picked.
        if (sum + 2 <= int_max)
          return narrow(std::max<int64_t>(1, static_cast<int64_t>(sum) + between(-2, 2)));
        return narrow(between(1, int_max));
      }
      case 3:
        return narrow(between(1, int_max));
      case 4:
        return narrow(between(1, 60));
      default:
        // With a total of 0 the range is [1, 3].
        return narrow(between(1, static_cast<int64_t>(std::min<__int128>(total + 3, int_max))));
    }
  }

  // Pointers are taken before anything is pushed to c.items, and one is pushed only when there are
  // none. At least one rate ends up negative: a positive rate flips sign and a zero one becomes a
  // small negative value.
  void negate_rates(test_case& c) {
    std::vector<listed_segment*> all;
    for (item& it : c.items) {
      for (listed_segment& g : it.segs) all.push_back(&g);
    }
    bool any = false;
    for (listed_segment* g : all) {
      if (chance(3)) {
        g->rate = g->rate > 0 ? -g->rate : narrow(-between(1, 5));
        any = true;
      }
    }
    if (any) return;
    if (all.empty()) {
      item it = random_item(3);
      // An item drawn with no segments gets a unit segment [0, 1], and its length is raised to at
      // least 1 so the segment fits.
      if (it.segs.empty()) it = item{narrow(std::max<int64_t>(it.len, 1)), {{0, 1, 0}}};
      it.segs[0].rate = narrow(-between(1, 5));
      c.items.push_back(it);
    } else {
      listed_segment* g = all[static_cast<size_t>(pick(static_cast<int>(all.size())))];
      g->rate = g->rate > 0 ? -g->rate : narrow(-between(1, 5));
    }
  }

  // Shuffles some items' segments and gives others segments placed anywhere in [0, len], until
  // at least one item is out of order or overlaps.
  void disorder(test_case& c) {
    for (item& it : c.items) {
      if (chance(2)) std::shuffle(it.segs.begin(), it.segs.end(), engine());
      if (chance(3)) {
        for (listed_segment& g : it.segs) {
          // Start and end are drawn on their own, so segments can overlap or run backwards
          // relative to each other.
          int64_t a = between(0, it.len), b = between(0, it.len);
          if (a > b) std::swap(a, b);
          g.start = narrow(a);
          g.end = narrow(b);
        }
      }
    }
    // A shuffle may leave an item in order, so one is checked; if none is out of order, an item is
    // added that always is. Example: len 10, mid 4 gives [4,10] then [0,7], and 0 starts before
    // 10.
    if (std::any_of(c.items.begin(), c.items.end(), [](const item& it) { return !in_order(it); }))
      return;
    const int64_t len = pos_scale_ == 0 ? between(2, 12) : between(2, 3000);
    const int64_t mid = between(1, len - 1);
    item it{narrow(len),
            {{narrow(mid), narrow(len), narrow(rate())},
             {0, narrow(between(mid, len)), narrow(rate())}}};
    c.items.insert(c.items.begin() + pick(static_cast<int>(c.items.size()) + 1), it);
  }

  // Set once per case by well_behaved: 0 keeps values small, 1 middling, 2 across the full 32-bit
  // range.
  int pos_scale_ = 0, rate_scale_ = 0;
  std::vector<int64_t> pool_;
};

}  // namespace

test_case well_behaved_case(uint64_t seed) {
  return builder(seed).well_behaved();
}

const char* name(twist t) {
  switch (t) {
    case twist::negative_rates:
      return "negative rates";
    case twist::disorder:
      return "out of order / overlapping";
    case twist::zero_speedup:
      return "K = 0";
    case twist::negative_speedup:
      return "K < 0";
  }
  // Reached only for a value outside the four named twists.
  return "?";
}

test_case twisted_case(uint64_t seed, twist t) {
  return builder(seed).twisted(t);
}

// Each case is a line of item count, speedup and target, then per item a line of length and
// segment count, then one line per segment of start, end and rate; one item of length 10 with
// segment (2, 4, 5), speedup 3 and target 40 gives "1 3 40\n10 1\n2 4 5\n".
std::string input_text(const std::vector<test_case>& cases) {
  std::string s;
  auto num = [&](int64_t v, char sep) {
    s += std::to_string(v);
    s += sep;
  };
  for (const test_case& c : cases) {
    num(static_cast<int64_t>(c.items.size()), ' ');
    num(c.speedup, ' ');
    num(c.target, '\n');
    for (const item& it : c.items) {
      num(it.len, ' ');
      num(static_cast<int64_t>(it.segs.size()), '\n');
      for (const listed_segment& g : it.segs) {
        num(g.start, ' ');
        num(g.end, ' ');
        num(g.rate, '\n');
      }
    }
  }
  return s;
}

}  // namespace vesqor::oracle
