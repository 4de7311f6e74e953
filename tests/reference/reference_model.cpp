// The reference pipeline: read all items of a test case into rows, normalise each, then sweep
// with a standard priority queue. Transcribed step by step; nothing here is tuned.
#include "reference/reference_model.h"

#include <cstdio>
#include <initializer_list>
#include <queue>
#include <utility>
#include <vector>

namespace vesqor::reference {

namespace {

using ld = extended;

// Parallel rows per item: seg_start, seg_end and seg_rate are indexed [item][segment], and
// seg_count matches their sizes once normalise_item has run.
struct item_table {
  std::vector<int> item_len, seg_count;
  std::vector<std::vector<int>> seg_start, seg_end, seg_rate;
};

// Formatted reads that, once one fails, fail for good (the stream stays on the bad byte). A number
// is read as glibc's %d reads it on 64-bit Linux, into a 64-bit integer (held at its limits), then
// cut to its low 32 bits, on every system (MinGW's %d holds at the 32-bit limits instead); the
// values converted before a failure are kept.
struct formatted_reader {
  FILE* f;
  bool stuck = false;
  // keep() stores only the got converted values, so after a short read (got 1, say) b and c keep
  // what the caller had; fscanf's EOF result stores nothing.
  bool read3(int* a, int* b, int* c) {
    if (stuck) return false;
    long long v[3] = {};
    const int got = std::fscanf(f, "%lld%lld%lld", &v[0], &v[1], &v[2]);
    keep({a, b, c}, v, got);
    if (got == 3) return true;
    stuck = true;
    return false;
  }
  void read2(int* a, int* b) {
    if (stuck) return;
    long long v[2] = {};
    const int got = std::fscanf(f, "%lld%lld", &v[0], &v[1]);
    keep({a, b}, v, got);
    if (got != 2) stuck = true;
  }
  // got counts down per target, so with got 2 only a and b are written.
  static void keep(std::initializer_list<int*> out, const long long* v, int got) {
    for (int* p : out) {
      if (got-- <= 0) return;
      *p = static_cast<int>(*v++);
    }
  }
};

// Makes the segments cover 0 to the item length with rate-0 fillers for the tail, the head and
// each gap: length 10 with (2,4,5),(6,8,3) becomes (0,2,0),(2,4,5),(4,6,0),(6,8,3),(8,10,0).
// Overlapping or reversed segments are kept as read; only a next start beyond the previous end
// adds a filler.
void normalise_item(item_table& t, int i) {
  std::vector<int>& s = t.seg_start[i];
  std::vector<int>& e = t.seg_end[i];
  std::vector<int>& r = t.seg_rate[i];
  if (t.seg_count[i] == 0) {
    s.push_back(0);
    e.push_back(t.item_len[i]);
    r.push_back(0);
    t.seg_count[i] = 1;
    return;
  }
  if (e.back() != t.item_len[i]) {
    const int from = e.back();
    s.push_back(from);
    e.push_back(t.item_len[i]);
    r.push_back(0);
  }
  if (s.front() != 0) {
    const int to = s.front();
    s.insert(s.begin(), 0);
    e.insert(e.begin(), to);
    r.insert(r.begin(), 0);
  }
  std::vector<int> ns, ne, nr;
  const size_t k = s.size();
  for (size_t j = 0; j < k; ++j) {
    ns.push_back(s[j]);
    ne.push_back(e[j]);
    nr.push_back(r[j]);
    if (j + 1 < k && s[j + 1] > e[j]) {
      ns.push_back(e[j]);
      ne.push_back(s[j + 1]);
      nr.push_back(0);
    }
  }
  s = ns;
  e = ne;
  r = nr;
  t.seg_count[i] = static_cast<int>(s.size());
}

// Sums and differences are taken in uint64_t, where overflow wraps, and brought back here as
// int64_t.
int64_t wrapped(uint64_t v) {
  return static_cast<int64_t>(v);
}

// Walks segments in item order, adding length times rate to score and length to elapsed; with k =
// 1 it returns the first time score reaches target. Otherwise the heap holds the segments passed,
// lowest rate on top since by_rate compares with >, and the inner loop drops them while score
// still reaches target without their gain, counting each at len / k.
ld solve_test_case(const item_table& tab, int n, int k, int target) {
  using seg_ref = std::pair<int, int>;
  auto rate = [&](seg_ref s) { return tab.seg_rate[s.first][s.second]; };
  auto len = [&](seg_ref s) {
    // The difference is taken in 32-bit unsigned and reinterpreted, so reversed or huge segments
    // wrap instead of overflowing int.
    return static_cast<int32_t>(static_cast<uint32_t>(tab.seg_end[s.first][s.second]) -
                                static_cast<uint32_t>(tab.seg_start[s.first][s.second]));
  };
  auto gain = [&](seg_ref s) { return static_cast<int64_t>(len(s)) * rate(s); };
  auto by_rate = [&](seg_ref a, seg_ref b) { return rate(a) > rate(b); };
  std::priority_queue<seg_ref, std::vector<seg_ref>, decltype(by_rate)> heap(by_rate);

  const ld eps = ld(1e-9), ld_t = target;
  // Relative comparison with a divisor of at least 1: 10^12 and 10^12 + 1 differ by 1e-12
  // relatively and count as equal.
  auto eq = [&](ld a, ld b) {
    ld d = fabs(b) > fabs(a) ? fabs(b) : fabs(a);
    if (!(d > 1)) d = 1;
    return fabs(a - b) / d < eps;
  };
  auto lesss = [&](ld a, ld b) { return !eq(a, b) && a < b; };

  // 1e20 marks no answer yet; anything still above 1e19 becomes -1 at the end.
  ld best = ld(1e20), elapsed = 0;
  int64_t score = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < tab.seg_count[i]; ++j) {
      const seg_ref s{i, j};
      const int32_t g = len(s), r = rate(s);
      if (k == 1) {
        const int64_t next = wrapped(uint64_t(score) + uint64_t(gain(s)));
        if (!(ld(next) < ld_t - eps)) {
          // Target minus score is what this segment must still add; with rate 0 this gives the nan
          // the tests expect for header 1 1 0 over one empty item.
          ld answer = elapsed + ld(wrapped(uint64_t(int64_t(target)) - uint64_t(score))) / ld(r);
          if (answer > ld(1e19)) answer = -1;
          return answer;
        }
        score = next;
      } else {
        score = wrapped(uint64_t(score) + uint64_t(gain(s)));
      }
      heap.push(s);
      elapsed = elapsed + ld(g);
      bool current_skipped = false;

      bool below = true, have_top = false;
      seg_ref t{};
      int64_t e = 0;
      for (;;) {
        below = lesss(ld(score), ld_t);
        if (!below && r != 0 && !current_skipped) {
          const int64_t num =
              wrapped(uint64_t(gain(s)) - uint64_t(score) + uint64_t(int64_t(target)));
          const ld q = ld(num) / ld(r);
          // Time before this segment plus the share of it still needed, that share clamped at zero
          // when negative.
          const ld c = (elapsed - ld(g)) + (q > 0 ? q : 0);
          if (best > c) best = c;
        }
        have_top = !heap.empty();
        if (!have_top) break;
        t = heap.top();
        e = gain(t);
        if (wrapped(uint64_t(score) - uint64_t(e)) < int64_t(target)) break;
        elapsed = (elapsed - ld(len(t))) + ld(len(t)) / ld(k);
        if (t == s) current_skipped = true;
        heap.pop();
        score = wrapped(uint64_t(score) - uint64_t(e));
      }
      if (!below && have_top) {
        // l is what the top segment must contribute: it runs at full speed for l / rate and,
        // unless it is the current segment, the rest of its length counts at 1/k.
        const ld l = ld(wrapped(uint64_t(e) - uint64_t(score) + uint64_t(int64_t(target))));
        const ld x = (elapsed - ld(len(t))) + l / ld(rate(t));
        const ld c = t == s ? x : x + (ld(len(t)) - l / ld(rate(t))) / ld(k);
        if (best > c) best = c;
      }
    }
  }
  if (best > ld(1e19)) best = -1;
  return best;
}

std::string answer_line(ld v) {
  char buf[512];
  // 512 bytes hold the longest %.15f of a double, about 309 integer digits plus 15 decimals; a
  // negative nan is printed as nan so its sign never shows.
  std::snprintf(buf, sizeof buf, "%.15f\n", static_cast<double>(v));
  std::string line = buf;
  if (line == "-nan\n") line = "nan\n";
  return line;
}

// The input as a stream for the formatted reads: in memory (fmemopen), or where that is missing
// (Windows) in a temporary file. Null for an empty input, which fmemopen refuses.
FILE* input_stream(const std::string& input) {
  if (input.empty()) return nullptr;
#ifdef _WIN32
  FILE* f = std::tmpfile();
  if (f && (std::fwrite(input.data(), 1, input.size(), f) != input.size() ||
            std::fseek(f, 0, SEEK_SET) != 0)) {
    std::fclose(f);
    return nullptr;
  }
  return f;
#else
  return fmemopen(const_cast<char*>(input.data()), input.size(), "rb");
#endif
}

}  // namespace

result run(const std::string& input, uint64_t max_segments) {
  result out{false, ""};
  FILE* f = input_stream(input);
  // An empty input has no header.
  if (!f) return out;
  formatted_reader in{f};
  for (;;) {
    int n = 0, k = 0, target = 0;
    if (!in.read3(&n, &k, &target)) break;
    if (n < 0 || uint64_t(n) > max_segments) {
      out.refused = true;
      break;
    }
    uint64_t declared = uint64_t(n);
    item_table tab;
    tab.item_len.assign(n, 0);
    tab.seg_count.assign(n, 0);
    tab.seg_start.resize(n);
    tab.seg_end.resize(n);
    tab.seg_rate.resize(n);
    bool refused = false;
    for (int i = 0; i < n && !refused; ++i) {
      // A failed read sets stuck and leaves the preassigned zeros, so the remaining items read as
      // empty and the next header read ends the run.
      in.read2(&tab.item_len[i], &tab.seg_count[i]);
      const int m = tab.seg_count[i];
      // declared grows by 2m per item and is checked after each one: with max_segments 10, a
      // header count of 1 and an item count of 5 give 11 and are refused.
      if (m < 0 || (declared += 2 * uint64_t(m)) > max_segments) {
        refused = true;
        break;
      }
      tab.seg_start[i].resize(m);
      tab.seg_end[i].resize(m);
      tab.seg_rate[i].resize(m);
      for (int j = 0; j < m; ++j) {
        int a = 0, b = 0, c = 0;
        in.read3(&a, &b, &c);  // what was converted before a failure is kept
        tab.seg_start[i][j] = a;
        tab.seg_end[i][j] = b;
        tab.seg_rate[i][j] = c;
      }
      normalise_item(tab, i);
    }
    if (refused) {
      out.refused = true;
      break;
    }
    // A test case with no items answers -1 without a sweep.
    out.text += answer_line(n == 0 ? -1 : solve_test_case(tab, n, k, target));
  }
  std::fclose(f);
  return out;
}

// item_len is not read by the sweep; every segment starts at 0, so its length is exactly the given
// len.
extended solve(int k, int target, const std::vector<std::pair<int, int>>& len_rate) {
  item_table tab;
  tab.item_len = {0};
  tab.seg_count = {static_cast<int>(len_rate.size())};
  tab.seg_start.resize(1);
  tab.seg_end.resize(1);
  tab.seg_rate.resize(1);
  for (const auto& [len, rate] : len_rate) {
    tab.seg_start[0].push_back(0);
    tab.seg_end[0].push_back(len);
    tab.seg_rate[0].push_back(rate);
  }
  return solve_test_case(tab, 1, k, target);
}

// Counts significant digits per run of digits, skipping leading zeros; any other byte, a sign
// included, starts a new run. 0001234567890123456789 has 19 and returns false.
bool reads_agree(const std::string& input) {
  size_t significant = 0;
  bool leading = true;
  for (char ch : input) {
    if (ch >= '0' && ch <= '9') {
      if (leading && ch == '0') continue;
      leading = false;
      if (++significant >= 19) return false;
    } else {
      significant = 0;
      leading = true;
    }
  }
  return true;
}

}  // namespace vesqor::reference
