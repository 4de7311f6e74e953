// What help() shows for the module vesqor and each of its functions: the signature (the line before
// "--" becomes __text_signature__), what it returns, raises and costs. Tested in tests/python.
#pragma once

namespace vesqor::python::docs {

// The module's help has no "--" line because it has no signature. It promises counting from 0 in
// error messages, which is the form at() and place::text write ("item 0, segment 2"), and counting
// from 1 in explanations.
inline constexpr const char* module =
    R"(Solve skip-or-score scheduling test cases as the vesqor program does, format
their answers and explain them. Many test cases at once: solve_file,
solve_many and solve_arrays return numpy arrays of float64.

items, wherever a function takes them, is a sequence of (length, segments):
segments a sequence of (start, end, rate) or an integer numpy array of shape
(m, 3), every value an int or numpy integer (not a bool) within 32 bits.
Items and segments in error messages are counted from 0, as Python indexes
them; the explanation counts them from 1, as vesqor-explain does. Every
function releases the GIL while it solves, so threads solve on separate
cores.)";

// The raise list matches what items_arg.cpp raises. int32_arg gives TypeError for a non-integer or
// a bool and OverflowError past 32 bits. checked_count gives ValueError for a count above
// default_max_segments().
inline constexpr const char* solve = R"(solve(items, speedup, target)
--

The answer of one test case.

Returns: float, the earliest time at which the score reaches target, rounded
to double as vesqor.out prints it, or -1.0 when no such time exists (no
items answer -1.0). Degenerate input (a speedup of 0, a target of 0 or less
with speedup 1) can give -inf, inf or nan, as the program does.

Raises: TypeError (items not a sequence of (length, segments), a value not
an integer, segments not an integer array), ValueError (a wrong number of
values, an array not of shape (m, 3), a sequence longer than one test case
may hold on this machine) or OverflowError (a value outside 32
bits), naming the item and segment; MemoryError when memory runs out.

Cost: O(S log S) time for S segments (uncovered stretches included) and 8*S
bytes, after O(values) to check and convert the arguments.)";

// These refusals match answer_arg. A bool and a str fail the PyBool and PyIndex tests. A numpy
// float32 is neither a Python float nor an index. An int is refused when converting it to double
// and back changes it.
inline constexpr const char* answer_text = R"(answer_text(answer)
--

The answer's line as vesqor.out holds it.

Returns: str, answer rounded to double and written as "%.15f"
("4.666666666666667"), or "inf", "-inf", "nan"; without the newline.

Raises: TypeError when answer is not a float or an int (a bool, a numpy
float32 and a str are refused), ValueError when it is an integer that a
double does not hold exactly (it would be rounded).

Cost: O(1).)";

// The "*" in the signature line makes threads keyword-only in __text_signature__. threads=0 is
// documented as every processor the process may run on.
inline constexpr const char* solve_file = R"(solve_file(path, *, threads=1)
--

Every test case's answer of an input file in the vesqor format, the same
values the program computes on it (a file cut short or holding a bad token
reads as the program reads it). threads: how many threads solve it (0: every
processor this process may run on), with the same answers.

Returns: numpy.ndarray of float64, one answer per test case in file order,
each as solve returns it.

Raises: OSError when the file cannot be opened or read (its errno subclass,
such as FileNotFoundError, with filename set), ValueError when a test case
is refused (a negative count, or counts allowing more segments than half
this machine's memory holds); the message names the file and the test case,
and no answers are returned. TypeError when path is not a str, bytes or
os.PathLike, or threads is negative; MemoryError when memory runs out.

Cost: one pass through a 256 KiB buffer, about the vesqor program's time;
time O(S log S) per test case of S segments, memory the largest test
case's heap plus 8 bytes per answer. On several threads, each thread's
heap, a 512 KiB window and a few chunks' answers per thread.)";

// The copy cost follows column_store's int32 columns. A segment takes three values (12 bytes). An
// item takes one length and one count (8 bytes). A test case takes a count, a speedup and a target
// (12 bytes). The "cases[3]: " prefix is the one reraise_at adds.
inline constexpr const char* solve_many = R"(solve_many(cases, *, threads=1)
--

The answers of many test cases, equal to [solve(*c) for c in cases] and
several times faster on small test cases. cases: an iterable of (items,
speedup, target), each as solve takes them. Every test case is checked and
copied before any is solved; then they are solved without the GIL on threads
threads (0: every processor this process may run on), with the same answers.

Returns: numpy.ndarray of float64, one answer per test case in order.

Raises: as solve for each test case, the message led by its place
("cases[3]: item 0: length must be an integer, not float"); TypeError when a
test case is not a sequence of three values or threads is negative;
MemoryError when memory runs out.

Cost: O(values) to check and copy (12 bytes per segment, 8 per item, 12 per
test case), then O(S log S) per test case of S segments.)";

// The signature line is too long to share a line with the declaration, so the raw string starts on
// its own line. The sample error is the text copy_checked writes for flat index 14 of segments
// holding 2147483648.
inline constexpr const char* solve_arrays =
    R"(solve_arrays(case_items, item_lengths, item_segments, segments, speedups, targets, *, threads=1)
--

The answers of test cases held as integer arrays in the input file's own
layout: case_items[i] is the number of items of test case i, speedups[i] and
targets[i] its K and T; item_lengths[j] and item_segments[j] the length and
segment count of item j (items in test-case order); segments an array of
shape (total, 3) holding (start, end, rate) of every segment in item order.
Any integer dtype whose values fit in 32 bits; anything numpy.asarray turns
into such an array. Solved without the GIL on threads threads (0: every
processor this process may run on), with the same answers.

Returns: numpy.ndarray of float64, one answer per test case, as solve gives
each.

Raises: before anything is solved, TypeError for an array that is not of an
integer dtype, or threads negative; ValueError naming the argument and index
for a wrong shape, a negative count, counts that do not add up to the
lengths they count, or a value outside 32 bits ("segments[4, 2] is
2147483648, outside the 32-bit range"); MemoryError when memory runs out.

Cost: no copy of int32 arrays in C order (a checked copy of others); then
O(S log S) per test case of S segments, without reading any text: faster
than the vesqor program on the same test cases written as a file.)";

// The returned dict is documented to follow one line of vesqor-explain --json, with items counted
// from 1, unlike solve's error messages.
inline constexpr const char* explain = R"(explain(items, speedup, target)
--

The explanation of one test case, as vesqor-explain --json gives it: the
solver's answer, the witness schedule behind it checked in exact arithmetic,
the optimality bound that proves no time earlier, and the step that set the
answer.

Returns: dict (vesqor.Explanation) with the keys and values of one line of
vesqor-explain --json, in its order: exact values as strings such as "14/3",
items and segments counted from 1; "step" present only when a step set a
time.

Raises: as solve for the arguments; ValueError for more than 2**32 - 1
segments, MemoryError when memory runs out.

Cost: one read and up to three sweeps over the test case, O(S log S) time
for S segments; memory the heap plus the schedule's rows.)";

// Blocks joined by the chain rule each start solving at the "next" offset the previous block
// returned. Status tells a complete block ("done") from one stopped by a refused test case or a
// read error, and stamp lets a caller see whether the file changed between blocks.
inline constexpr const char* solve_block = R"(solve_block(path, begin, end, *, start=None)
--

The test cases of the file that start in its bytes [begin, end), each read
whole even where it runs past end: from start when given, else from 0 where
begin is 0, else from the first test-case start at or after begin that the
line layout of the block's first 64 KiB shows (a guess; None where none is
seen). A test case starts at its first number. Blocks joined in order, each
from the start its predecessor's next gives, give solve_file's answers (the
chain rule: vesqor.dask.solve_file applies it).

Returns: a dict (vesqor.types.Block): answers, a numpy float64 array of the
values solve_file gives; start, the offset solved from (None: no guess);
next, where the first test case at or past end starts (None where the input
ends before it or nothing was solved); status, "done", "refused" (the test
case after the answers) or "read error" (in the test case after the
answers, errno its errno); stamp, the file's (size, mtime_ns) it saw;
max_segments, the most segments a test case may hold on this machine.

Raises: OSError when the file cannot be opened, or when its size or
modification time changed while it was read (errno ESTALE); TypeError on
arguments that are not a path or offsets; MemoryError when memory runs out.

Cost: reads the block from its start, the test case that runs past end and
the whitespace after it; time as solve_file's for those bytes, memory the
largest test case's heap and the answers.)";

}  // namespace vesqor::python::docs
