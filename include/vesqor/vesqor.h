// vesqor as a library: solve test cases held in memory or read from a file, format answers as the
// solver writes them, and explain one answer. Costs are given per function; tests in tests/library.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "vesqor/features.h"

namespace vesqor {

// A scored stretch [start, end) of an item with its rate (score per unit of time).
struct segment {
  int32_t start;
  int32_t end;
  int32_t rate;
};

// A timeline of the given length, partly covered by segments; stretches not covered score 0.
struct item {
  int32_t length;
  std::vector<segment> segments;
};

// A test case's answer: the earliest time at which the score reaches the target, or -1 when no
// such time exists. The program computes it in 80-bit extended precision (64-bit significand) on
// every platform and prints it rounded to double. A plain value of 24 bytes (no heap memory, copied
// as bytes): the double and the extended value's bits; its line and exact fraction are made when
// asked for.
struct answer {
  double value;            // the extended value rounded to double (to nearest): the number printed
  uint64_t significand;    // the extended value's 64-bit significand, its integer bit explicit
  uint16_t sign_exponent;  // and its sign and 15-bit biased exponent, as the x87 stores them

  // The line as "vesqor.out" holds it, without the newline. O(1); throws only std::bad_alloc.
  std::string text() const;
  // The extended value exactly: "n", or "n/d" in lowest terms with d a power of two; "-0", "inf",
  // "-inf" or "nan" where the value is one of those. O(digits); throws only std::bad_alloc.
  std::string exact() const;
};

// One test case's answer, exactly as the vesqor program computes it (an empty list of items
// answers -1). Degenerate input (a speed-up of 0, a target of 0 or less with speed-up 1) can give
// -inf, inf or NaN, as the program does. Lengths and scores wrap in two's complement as in the
// program. O(S log S) time for S segments (uncovered stretches included) and 8·S bytes; throws
// only std::bad_alloc. Like every function here that computes, it sets the x87 to the precision
// and rounding the answers need and gives the caller's setting back on return.
answer solve(std::span<const item> items, int32_t speedup, int32_t target);

// The line "vesqor.out" holds for an answer whose value is v, without the newline: "%.15f",
// "inf", "-inf" or "nan". O(1); throws only std::bad_alloc.
std::string answer_text(double v);

// What solve_file throws: the file cannot be opened or read (code() holds the errno value), or
// a test case is refused (code() is empty): a negative item or segment count, or counts allowing
// more segments than half this machine's memory holds in the solver's heap. The message names
// the file and, unless the file could not be opened, the test case.
class file_error : public std::runtime_error {
 public:
  file_error(const std::string& message, std::filesystem::path path, uint64_t test_case,
             std::error_code code);

  const std::filesystem::path& path() const noexcept { return path_; }
  // The test case being read, counted from 1; 0 when the file could not be opened.
  uint64_t test_case() const noexcept { return test_case_; }
  const std::error_code& code() const noexcept { return code_; }

 private:
  std::filesystem::path path_;
  uint64_t test_case_;
  std::error_code code_;
};

// Every test case's answer of an input file in the vesqor format, the same values the program
// computes on it (a file cut short or holding a bad token reads as the program reads it). One
// pass through a 256 KiB buffer; time O(S log S) per test case (1.2 to 1.4 times the program's),
// memory the largest test case's heap and 24 bytes per answer. Throws file_error as described
// above, std::bad_alloc when memory runs out.
std::vector<answer> solve_file(const std::filesystem::path& file);

// How solve_file reads and solves a file.
struct file_options {
  // Threads that solve test cases: 1 (the default) solves on the calling thread as above; n > 1
  // cuts the file into chunks of whole test cases solved on n threads, each of which in turn reads
  // the next 512 KiB and finds where its test cases end; 0 takes every processor this process may
  // run on. A file that is not a regular file (a pipe, a device) is solved on the calling thread.
  unsigned threads = 1;
};

// solve_file on options.threads threads: the same answers and the same errors (a read error
// seen by any thread is reported at the test case it fell in). Memory: a 512 KiB window and a few
// chunks' answers per thread besides the heaps of the test cases being solved.
std::vector<answer> solve_file(const std::filesystem::path& file, const file_options& options);

#if VESQOR_HAS_EXPLAIN

// The explanation of one test case: the content of one line of `vesqor-explain --json`, field by
// field, with exact values as the same strings (fractions such as "14/3", extended values with 21
// significant digits). Segments and items are counted from 1, positions as normalised (uncovered
// stretches become segments of rate 0).

// A normalised segment of the test case.
struct segment_ref {
  uint64_t segment;  // its position among the test case's normalised segments, from 1
  int32_t item;      // from 1
  int32_t start;
  int32_t end;
  int32_t rate;
};

// A segment of the witness schedule with the exact lengths it scores and skips.
struct schedule_row {
  segment_ref seg;
  std::string scored;
  std::string skipped;
};

// The step of the sweep that set the answer, with its operands.
struct answer_step {
  std::string kind;  // "finish inside", "partial skip" or "speed-up stop"
  segment_ref seg;
  std::optional<segment_ref> top;  // a partial skip: the segment kept in part
  std::string base;                // elapsed time before the split segment
  int64_t numerator;               // the score still missing
  int32_t divisor;                 // the rate dividing it
  std::string value;               // the time it set
};

// A price of the optimality bound: from segment `from` on (counted from 1), the exact fraction.
struct bound_price {
  uint64_t from;
  std::string price;
};

// The lower bound L* that no schedule beats, from the sweep's prices, checked in exact arithmetic:
// with the witness it proves the answer the earliest time.
struct optimality_bound {
  std::vector<bound_price> prices;   // non-increasing; empty where no stop reaches T itself
  std::optional<std::string> value;  // L* ("p/q", or "inf" without prices); absent when rejected
};

struct explanation {
  uint64_t test_case;  // "case": 1 for a test case explained on its own
  std::string answer;  // the answer line without its newline
  std::string status;  // "reached", "unreachable", "no items" or "degenerate"
  int32_t speedup;
  int32_t target;
  int32_t items;
  uint64_t segments;                    // normalised segments in the test case
  std::vector<std::string> degenerate;  // what makes the input degenerate; empty otherwise
  std::vector<schedule_row> schedule;   // the witness, empty unless reached
  std::optional<answer_step> step;      // absent when no step set a time
  std::optional<std::string> time;   // the witness's exact time; absent unless reached and checked
  std::optional<std::string> score;  // its score, or the whole case's score when unreachable
  std::optional<optimality_bound> bound;  // absent unless reached and checked
  std::string check;                      // "ok", "not made: degenerate input", or what failed
};

// Explains one test case as vesqor-explain does: the solver's answer, the witness schedule behind
// it checked in exact arithmetic, the optimality bound that proves no time earlier, and the step
// that set the answer. One read and up to three sweeps over the test case, O(S log S) time; memory
// the heap plus the schedule's rows. Throws std::length_error for more than 2^32 - 1 segments,
// std::bad_alloc when memory runs out.
explanation explain_case(std::span<const item> items, int32_t speedup, int32_t target);

#endif

}  // namespace vesqor

// Solving one file in byte ranges (blocks), on many machines that share it: each block solved on
// its own, then joined in order by solve_blocks' rule, gives exactly solve_file's answers.
namespace vesqor {

// No offset: no start was found, or no test case follows.
inline constexpr uint64_t no_offset = UINT64_MAX;

// The file as a block's solve saw it: a change in size or modification time tells that it changed.
struct file_stamp {
  uint64_t size;
  int64_t modified_ns;  // the modification time in nanoseconds since the epoch
  bool operator==(const file_stamp&) const = default;
};

// What solve_block found in a block of a file.
struct block_answers {
  enum class ending {
    done,        // every test case starting in the block answered, or the input ended in it
    refused,     // the test case after the answers was refused (its index in the block:
                 // answers.size()), as solve_file refuses it
    read_error,  // reading failed in the test case after the answers (error: the errno)
  };
  std::vector<double> answers;  // each the value solve_file's answer holds
  uint64_t start;               // the offset solved from; no_offset where none was guessed
  uint64_t next;  // where the first test case at or past the block's end starts; no_offset where
                  // the input ends before it, or nothing was solved
  ending end;
  int error;  // ending::read_error: the errno, else 0
  file_stamp stamp;
  uint64_t max_segments;  // the most segments a test case may hold here, as solve_file's message
                          // on a refused one says
};

// Solves the test cases of file that start in its bytes [begin, end), each read whole even where
// it runs past end: from start when given, else from 0 where begin is 0, else from the first
// test-case start at or after begin that the line layout of the next 64 KiB of the block shows,
// a guess (none in a block laid out otherwise, such as one without line breaks). A test case
// starts at its first number. Reads the block from its start, the test case that runs past end
// and the whitespace after it, through a 256 KiB buffer; costs as solve_file's for those bytes.
// Throws file_error where the file cannot be opened, or where its size or modification time
// changed while it was read (code() ESTALE), then the answers may mix two versions of it; else
// a refused test case or a read error is told in the result. std::bad_alloc as solve_file.
block_answers solve_block(const std::filesystem::path& file, uint64_t begin, uint64_t end,
                          std::optional<uint64_t> start = std::nullopt);

// How solve_blocks went: the blocks solved a second time because their guessed start was not
// where the block before them ended.
struct block_counts {
  uint64_t blocks = 0;
  uint64_t solved_again = 0;
};

// solve_file's answer values, from the blocks of block_bytes bytes of file solved one after the
// other by solve_block and joined by the chain rule: block k counts from where block k - 1's next
// says (0 for the first), and is solved again from there where its own start differs; a block that
// offset passes over adds nothing, and a block that does not end done ends the answers. The same
// values and the same file_error as solve_file, whatever the block size; a file that changed
// while read throws as solve_block does. counts, where given, tells how it went.
std::vector<double> solve_blocks(const std::filesystem::path& file, uint64_t block_bytes,
                                 block_counts* counts = nullptr);

}  // namespace vesqor
