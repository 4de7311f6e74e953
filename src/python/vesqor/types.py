# The types of the package vesqor's arguments and of the explanation, for annotations (mypy and
# others) and help(); nothing to compute. Checked against the module by tests/python/test_stubs.py.
"""The types of vesqor's arguments and results: Items for the argument items of solve and explain,
Case for a test case of solve_many, IntArray and SegmentArray for the columns of solve_arrays,
Answers for the arrays of answers, Explanation for the dict explain returns, with the TypedDicts it
holds.
"""
from typing import Any, Literal, NotRequired, Sequence, SupportsIndex, TypeAlias, TypedDict, Union

import numpy
import numpy.typing

# (start, end, rate): a stretch [start, end) of the item scoring rate per unit of time.
Segment: TypeAlias = tuple[SupportsIndex, SupportsIndex, SupportsIndex]
# An item's segments: triples, or an integer numpy array of shape (m, 3).
Segments: TypeAlias = Union[
    Sequence[Segment], "numpy.ndarray[tuple[int, Literal[3]], numpy.dtype[numpy.integer[Any]]]"]
# (length, segments): a timeline of the given length, scoring 0 where no segment covers it.
Item: TypeAlias = tuple[SupportsIndex, Segments]
Items: TypeAlias = Sequence[Item]
# (items, speedup, target): one test case as solve takes its arguments.
Case: TypeAlias = tuple[Items, SupportsIndex, SupportsIndex]
# A column of solve_arrays: an integer array of one dimension (or what numpy.asarray makes one of).
IntArray: TypeAlias = Union[numpy.typing.NDArray[numpy.integer[Any]], Sequence[SupportsIndex]]
# The segments of solve_arrays: an integer array of shape (total, 3).
SegmentArray: TypeAlias = Union[numpy.typing.NDArray[numpy.integer[Any]], Sequence[Segment]]
# Answers of many test cases: float64, one per test case.
Answers: TypeAlias = numpy.typing.NDArray[numpy.float64]


class SegmentRef(TypedDict):
    """A normalised segment of the test case (uncovered stretches are segments of rate 0):
    its position among them and its item, both counted from 1, its start, end and rate."""
    segment: int
    item: int
    start: int
    end: int
    rate: int


class ScheduleRow(SegmentRef):
    """A segment of the witness schedule with the exact lengths it scores and skips ("2/3")."""
    scored: str
    skipped: str


class AnswerStep(SegmentRef):
    """The step of the sweep that set the answer: its kind, its segment (for a partial skip, top
    is the segment kept in part), and its operands, extended values with 21 significant digits:
    the elapsed time base before the split segment, the score numerator still missing, the rate
    divisor dividing it, and the time value it set."""
    kind: Literal["finish inside", "partial skip", "speed-up stop"]
    top: NotRequired[SegmentRef]
    base: str
    numerator: int
    divisor: int
    value: str


# A price of the optimality bound: from segment "from" on (counted from 1), the exact fraction.
BoundPrice = TypedDict("BoundPrice", {"from": int, "price": str})


class OptimalityBound(TypedDict):
    """The lower bound no schedule beats: prices non-increasing (none where no stop reaches the
    target itself) and its value ("p/q", or "inf" without prices), None when rejected."""
    prices: list[BoundPrice]
    value: str | None


class Explanation(TypedDict):
    """What explain returns: one line of vesqor-explain --json, key for key
    (docs/explain.md).
    Exact values are strings such as "14/3"; step is present only when a step set a time; time,
    score and bound are None where the explanation makes none."""
    case: int
    answer: str
    status: Literal["reached", "unreachable", "no items", "degenerate"]
    speedup: int
    target: int
    items: int
    segments: int
    degenerate: list[str]
    schedule: list[ScheduleRow]
    step: NotRequired[AnswerStep]
    time: str | None
    score: str | None
    bound: OptimalityBound | None
    check: str


class Block(TypedDict):
    """What solve_block returns: the answers of the test cases that start in the block (a numpy
    float64 array), the offset it solved from (None: no start guessed), where the first test case
    at or past its end starts (None: the input ends before it, or nothing was solved), how it
    ended, the errno of a read error (else 0), the file's (size, mtime_ns) as it saw it, and the
    most segments a test case may hold on the machine that solved it."""
    answers: "numpy.ndarray[tuple[int], numpy.dtype[numpy.float64]]"
    start: int | None
    next: int | None
    status: Literal["done", "refused", "read error"]
    errno: int
    stamp: tuple[int, int]
    max_segments: int
