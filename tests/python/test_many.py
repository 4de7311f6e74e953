# pytest tests of the calls that solve many test cases at once: solve_many and solve_arrays against
# a loop of solve on random cases (every dtype, layout and thread count), each error they raise
# before solving, and the GIL released while solve_arrays solves. About 3 seconds.
import threading
import time
from typing import Any, Iterator

import numpy as np
import pytest

import vesqor
from test_vesqor import EXAMPLE, Case, random_case, same_answers


def random_cases(seed: int, count: int) -> list[Case]:
    rng = np.random.default_rng(seed)
    return [random_case(rng) for _ in range(count)]


def columns(cases: list[Case]) -> dict[str, Any]:
    """The cases as solve_arrays' arguments, int64 arrays."""
    case_items = [len(items) for items, _, _ in cases]
    item_lengths = [length for items, _, _ in cases for length, _ in items]
    item_segments = [len(segs) for items, _, _ in cases for _, segs in items]
    segments = [seg for items, _, _ in cases for _, segs in items for seg in segs]
    return {
        "case_items": np.array(case_items, dtype=np.int64),
        "item_lengths": np.array(item_lengths, dtype=np.int64),
        "item_segments": np.array(item_segments, dtype=np.int64),
        "segments": np.array(segments, dtype=np.int64).reshape(-1, 3),
        "speedups": np.array([k for _, k, _ in cases], dtype=np.int64),
        "targets": np.array([t for _, _, t in cases], dtype=np.int64),
    }


def test_solve_many_equals_a_loop_of_solve() -> None:
    cases = random_cases(22, 3000)
    expected = np.array([vesqor.solve(*c) for c in cases])
    assert {vesqor.answer_text(a) for a in expected} >= {"nan", "-inf", "-1.000000000000000"}
    for threads in (1, 2, 0):
        answers = vesqor.solve_many(cases, threads=threads)
        assert answers.dtype == np.float64 and same_answers(answers, expected), threads
    # Any iterable; test cases as tuples, numpy integers and segment arrays, read the checked way.
    mixed: list[Any] = []
    for i, (items, k, t) in enumerate(cases[:300]):
        given: vesqor.Items = items
        if i % 3 == 1:
            given = [(np.int32(n), np.array(segs, dtype=np.int64).reshape(-1, 3))
                     for n, segs in items]
        mixed.append((tuple(given), np.int64(k), t) if i % 2 else [given, k, t])
    assert same_answers(vesqor.solve_many(iter(mixed), threads=2), expected[:300])
    assert vesqor.solve_many([]).shape == (0,)


def test_solve_many_called_while_it_reads_its_cases() -> None:
    """A speed-up whose __index__ calls solve_many itself: each call keeps its own test cases."""
    cases = random_cases(23, 200)
    expected = np.array([vesqor.solve(*c) for c in cases])
    inner: list[Any] = []

    class Speedup:
        def __init__(self, k: int) -> None:
            self.k = k

        def __index__(self) -> int:
            inner.append(vesqor.solve_many(cases[:50]))
            return self.k

    given: list[Any] = [(items, Speedup(k) if i % 40 == 7 else k, t)
                        for i, (items, k, t) in enumerate(cases)]
    assert same_answers(vesqor.solve_many(given), expected)
    assert len(inner) == 5 and all(same_answers(a, expected[:50]) for a in inner)


def test_solve_arrays_equals_solve_in_every_dtype_and_layout() -> None:
    cases = random_cases(22, 3000)
    expected = np.array([vesqor.solve(*c) for c in cases])
    args = columns(cases)
    for threads in (1, 2, 3, 0):
        assert same_answers(vesqor.solve_arrays(**args, threads=threads), expected), threads
    # Counts and values in other dtypes, where they fit; the segments as a Fortran-ordered view.
    small = {k: v.astype(np.uint8 if k in ("case_items", "item_segments") else np.int32)
             for k, v in args.items() if k != "segments"}
    wide = np.zeros((2 * len(args["segments"]), 3), dtype=np.int64)
    wide[::2] = args["segments"]
    assert same_answers(vesqor.solve_arrays(**small, segments=np.asfortranarray(wide[::2])),
                        expected)
    lists = {k: v.tolist() for k, v in args.items()}
    assert same_answers(vesqor.solve_arrays(**lists), expected)
    unsigned = {k: v.astype(np.uint64) for k, v in args.items() if k in ("case_items",)}
    assert same_answers(vesqor.solve_arrays(**{**args, **unsigned}), expected)


def example_columns(**changed: Any) -> dict[str, Any]:
    """Two test cases (the worked example, and one of two items) as columns, some replaced."""
    args: dict[str, Any] = {
        "case_items": np.array([1, 2]),
        "item_lengths": np.array([10, 5, 7]),
        "item_segments": np.array([2, 0, 1]),
        "segments": np.array([[2, 4, 5], [6, 8, 3], [0, 7, 1]]),
        "speedups": np.array([2, 3]),
        "targets": np.array([12, 4]),
    }
    return {**args, **changed}


def test_example_columns_answer_as_solve() -> None:
    assert same_answers(vesqor.solve_arrays(**example_columns()),
                        [vesqor.solve(EXAMPLE, 2, 12), vesqor.solve([(5, []), (7, [(0, 7, 1)])], 3, 4)])


BIG = 2**31


@pytest.mark.parametrize(
    "changed, error, message",
    [
        ({"case_items": np.array([1.0, 2.0])}, TypeError,
         "case_items must be an integer array, not of dtype float64"),
        ({"targets": np.array([True, False])}, TypeError,
         "targets must be an integer array, not of dtype bool"),
        ({"speedups": "ab"}, TypeError, "speedups must be an integer array, not of dtype <U2"),
        ({"case_items": np.array([[1, 2]])}, ValueError,
         "case_items must have the shape (n,), not (1, 2)"),
        ({"segments": np.array([2, 4, 5, 6, 8, 3, 0, 7, 1])}, ValueError,
         "segments must have the shape (n, 3), not (9,)"),
        ({"segments": np.zeros((3, 2), dtype=np.int64)}, ValueError,
         "segments must have the shape (n, 3), not (3, 2)"),
        ({"speedups": np.array([2])}, ValueError, "speedups has 1 rows, but case_items has 2"),
        ({"targets": np.array([1, 2, 3])}, ValueError, "targets has 3 rows, but case_items has 2"),
        ({"case_items": np.array([2, 2])}, ValueError,
         "item_lengths has 3 rows, but case_items counts 4"),
        ({"item_segments": np.array([2, 0])}, ValueError,
         "item_segments has 2 rows, but case_items counts 3"),
        ({"item_segments": np.array([2, 1, 1])}, ValueError,
         "segments has 3 rows, but item_segments counts 4"),
        ({"case_items": np.array([4, -1])}, ValueError, "case_items[1] is -1, a negative count"),
        ({"item_segments": np.array([2, -1, 2])}, ValueError,
         "item_segments[1] is -1, a negative count"),
        ({"targets": np.array([12, BIG])}, ValueError,
         "targets[1] is 2147483648, outside the 32-bit range"),
        ({"item_lengths": np.array([10, 5, -BIG - 1])}, ValueError,
         "item_lengths[2] is -2147483649, outside the 32-bit range"),
        ({"segments": np.array([[2, 4, 5], [6, 8, 3], [0, 7, 2**63]], dtype=np.uint64)},
         ValueError, "segments[2, 2] is 9223372036854775808, outside the 32-bit range"),
        ({"case_items": np.array([1, 2], dtype=np.uint32), "speedups": np.array([2, 2**32 - 1])},
         ValueError, "speedups[1] is 4294967295, outside the 32-bit range"),
        ({"threads": -1}, TypeError, "solve_arrays(): incompatible function arguments"),
    ],
)
def test_solve_arrays_errors(changed: dict[str, Any], error: type[Exception], message: str) -> None:
    with pytest.raises(error) as raised:
        vesqor.solve_arrays(**example_columns(**changed))
    assert str(raised.value).startswith(message)


class Failing:
    """An iterable that raises its own error after one test case."""

    def __iter__(self) -> Iterator[Case]:
        yield (EXAMPLE, 2, 12)
        raise KeyError("from the caller's iterable")


@pytest.mark.parametrize(
    "cases, error, message",
    [
        (5, TypeError, "'int' object is not iterable"),
        ([(EXAMPLE, 2, 12), 7], TypeError,
         "cases[1]: a test case is (items, speedup, target), not int"),
        ([(EXAMPLE, 2)], TypeError, "cases[0]: a test case is (items, speedup, target), not tuple"),
        (["abc"], TypeError, "cases[0]: a test case is (items, speedup, target), not str"),
        ([(EXAMPLE, 2, 12), ([(1.0, [])], 1, 1)], TypeError,
         "cases[1]: item 0: length must be an integer, not float"),
        ([([(9, [(0, 1, BIG)])], 1, 1)], OverflowError,
         "cases[0]: item 0, segment 0: rate is 2147483648, outside the 32-bit range"),
        ([(EXAMPLE, 1, 1), (EXAMPLE, True, 1)], TypeError,
         "cases[1]: speedup must be an integer, not bool"),
        ([([(9, np.zeros((2, 2), dtype=np.int64))], 1, 1)], ValueError,
         "cases[0]: item 0: segments must have the shape (m, 3), not (2, 2)"),
        (Failing(), KeyError, "\"from the caller's iterable\""),
    ],
)
def test_solve_many_errors(cases: Any, error: type[Exception], message: str) -> None:
    with pytest.raises(error) as raised:
        vesqor.solve_many(cases)
    assert str(raised.value).startswith(message)


def test_solve_arrays_releases_the_gil() -> None:
    # As test_vesqor.test_solving_releases_the_gil: this thread runs Python code in the middle
    # half of a long solve_arrays call made by another (about 0.3 s on an idle machine; at least
    # 0.1 s is needed to see a middle half).
    rng = np.random.default_rng(4)
    n = 1_200_000
    case_items = rng.integers(1, 4, n)
    item_segments = rng.integers(0, 4, int(case_items.sum()))
    total = int(item_segments.sum())
    starts = rng.integers(0, 90, total)
    segments = np.column_stack([starts, starts + rng.integers(1, 10, total),
                                rng.integers(1, 10, total)])
    args = dict(case_items=case_items, item_lengths=np.full(len(item_segments), 100),
                item_segments=item_segments, segments=segments, speedups=np.full(n, 2),
                targets=rng.integers(10, 300, n))
    span: dict[str, Any] = {}

    def work() -> None:
        span["start"] = time.perf_counter()
        span["answers"] = vesqor.solve_arrays(**args)
        span["end"] = time.perf_counter()

    worker = threading.Thread(target=work)
    ran = set()
    worker.start()
    while worker.is_alive():
        if "start" in span:
            ran.add(int((time.perf_counter() - span["start"]) * 100))
    worker.join()
    steps = (span["end"] - span["start"]) * 100
    assert len(span["answers"]) == n and steps > 10
    assert any(steps / 4 < step < 3 * steps / 4 for step in ran), sorted(ran)
