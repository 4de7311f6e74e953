# pytest tests of the module vesqor (run by CTest): against the programs on random cases, numpy and
# list inputs, many test cases in one call (solve_many, solve_arrays) against solve, every error,
# the cost of a small call, two threads on two cores. About 6 seconds.
import json
import os
import statistics
import subprocess
import threading
import time
from pathlib import Path
from typing import Any, Callable

import numpy as np
import pytest

import vesqor

# A test case as these tests write it: (items, K, T), every value an int.
Case = tuple[list[tuple[int, list[tuple[int, int, int]]]], int, int]

EXAMPLE = [(10, [(2, 4, 5), (6, 8, 3)])]
EXAMPLE_FILE = "1 2 12\n10 2\n2 4 5\n6 8 3\n0 1 5\n"


def input_text(cases: list[Case]) -> str:
    """The cases [(items, K, T)] in the input format."""
    words = []
    for items, speedup, target in cases:
        words.append(f"{len(items)} {speedup} {target}")
        for length, segments in items:
            words.append(f"{length} {len(segments)}")
            words.extend(f"{s} {e} {r}" for s, e, r in segments)
    return "\n".join(words) + "\n"


def solver_lines(tmp_path: Path, cases: list[Case]) -> list[str]:
    """The vesqor program's answer lines for the cases."""
    (tmp_path / "vesqor.in").write_text(input_text(cases))
    subprocess.run([os.environ["VESQOR_BIN"]], cwd=tmp_path, check=True)
    return (tmp_path / "vesqor.out").read_text().splitlines()


def random_case(rng: np.random.Generator) -> Case:
    """A small test case full of corners: ties, zero and negative rates, overlaps, segments past
    the item's end, empty items, K of 0, 1 and -1, targets of 0 or less and near 10^9 and 2^31."""
    big = 2**31 - 1
    items = []
    for _ in range(rng.integers(0, 5)):
        length = int(rng.choice([rng.integers(-2, 14), big, 0]))
        segments = []
        for _ in range(rng.integers(0, 5)):
            start = int(rng.integers(-2, 14))
            end = start + int(rng.integers(-1, 6)) if rng.random() < 0.95 else big
            rate = int(rng.choice([rng.integers(-1, 6), rng.integers(0, 3), big, 10**9]))
            segments.append((start, end, rate))
        items.append((length, segments))
    speedup = int(rng.choice([1, 2, 3, 7, 0, -1, big]))
    target = int(rng.choice([rng.integers(-2, 60), 10**9, 2 * 10**9, big]))
    return items, speedup, target


def same_answers(a: Any, b: Any) -> bool:
    """The same float64 values bit for bit, NaNs included."""
    x, y = np.asarray(a, dtype=np.float64), np.asarray(b, dtype=np.float64)
    return bool(x.shape == y.shape and x.tobytes() == y.tobytes())


def test_worked_example(tmp_path: Path) -> None:
    answer = vesqor.solve(EXAMPLE, 2, 12)
    assert answer == pytest.approx(14 / 3, rel=1e-15)
    assert vesqor.answer_text(answer) == "4.666666666666667"
    assert vesqor.solve([], 1, 5) == -1.0
    (tmp_path / "example.in").write_text(EXAMPLE_FILE)
    answers = vesqor.solve_file(tmp_path / "example.in")
    assert answers.dtype == np.float64 and answers.shape == (2,)
    assert [vesqor.answer_text(a) for a in answers] == ["4.666666666666667", "-1.000000000000000"]
    assert np.array_equal(answers, vesqor.solve_file(str(tmp_path / "example.in")))
    assert vesqor.__version__ == os.environ["VESQOR_VERSION"]


def test_answers_are_the_solvers_lines(tmp_path: Path) -> None:
    rng = np.random.default_rng(7)
    cases = [random_case(rng) for _ in range(400)]
    lines = [vesqor.answer_text(vesqor.solve(*c)) for c in cases]
    assert lines == solver_lines(tmp_path, cases)
    assert any(line in ("nan", "inf", "-inf") for line in lines)


def test_numpy_and_list_inputs_agree() -> None:
    rng = np.random.default_rng(11)
    for _ in range(300):
        items, speedup, target = random_case(rng)
        expected = vesqor.answer_text(vesqor.solve(items, speedup, target))
        dtypes: list[type[np.integer[Any]]] = [np.int32, np.int64, np.uint32, np.int16]
        for dtype in dtypes:
            if dtype in (np.uint32, np.int16) and any(
                np.iinfo(dtype).min > v or v > np.iinfo(dtype).max
                for _, segs in items for seg in segs for v in seg):
                continue
            arrays = [(np.int64(n), np.array(segs, dtype=dtype).reshape(-1, 3))
                      for n, segs in items]
            assert vesqor.answer_text(vesqor.solve(arrays, speedup, target)) == expected
        # Arrays that are views: Fortran order, and every other row of a larger array.
        views = []
        for n, segs in items:
            wide = np.zeros((2 * len(segs), 3), dtype=np.int64)
            wide[::2] = np.array(segs, dtype=np.int64).reshape(-1, 3)
            views.append((n, np.asfortranarray(wide[::2])))
        assert vesqor.answer_text(vesqor.solve(views, speedup, target)) == expected


BIG = 2**31
HUGE = 10**5000  # more digits than Python writes as text by default (4300)


def param_id(value: Any) -> str | None:
    """pytest's id of a parameter, HUGE named instead of written out."""
    return "HUGE" if value is HUGE else None


class Endless:
    """A sequence that claims 2^40 values, each of them value."""

    def __init__(self, value: Any) -> None:
        self.value = value

    def __len__(self) -> int:
        return 2**40

    def __getitem__(self, index: int) -> Any:
        return self.value


@pytest.mark.parametrize(
    "items, speedup, target, error, message",
    [
        (5, 1, 1, TypeError, "items must be a sequence of (length, segments), not int"),
        ("ab", 1, 1, TypeError, "items must be a sequence of (length, segments), not str"),
        ([7], 1, 1, TypeError, "item 0: an item is (length, segments), not int"),
        ([(1, [], 3)], 1, 1, ValueError, "item 0: an item is (length, segments), not 3 values"),
        ([(1.0, [])], 1, 1, TypeError, "item 0: length must be an integer, not float"),
        ([(True, [])], 1, 1, TypeError, "item 0: length must be an integer, not bool"),
        ([(BIG, [])], 1, 1, OverflowError,
         "item 0: length is 2147483648, outside the 32-bit range"),
        ([(1, []), (1, 5)], 1, 1, TypeError,
         "item 1: segments must be a sequence of (start, end, rate)"),
        ([(9, [(0, 1, 1), 4])], 1, 1, TypeError,
         "item 0, segment 1: a segment is three integers (start, end, rate), not int"),
        ([(9, [(0, 1, 1), (2, 3)])], 1, 1, ValueError,
         "item 0, segment 1: a segment is three integers (start, end, rate), not 2 values"),
        ([(9, [(0, 1, 1, 1)])], 1, 1, ValueError,
         "item 0, segment 0: a segment is three integers (start, end, rate), not 4 values"),
        ([(9, [(0, 1.5, 1)])], 1, 1, TypeError,
         "item 0, segment 0: end must be an integer, not float"),
        ([(9, [(0, "1", 1)])], 1, 1, TypeError,
         "item 0, segment 0: end must be an integer, not str"),
        ([(9, [(0, np.bool_(True), 1)])], 1, 1, TypeError,
         "item 0, segment 0: end must be an integer, not numpy.bool"),
        ([(9, [(0, np.float64(1), 1)])], 1, 1, TypeError,
         "item 0, segment 0: end must be an integer, not numpy.float64"),
        ([(9, [(0, 1, -BIG - 1)])], 1, 1, OverflowError,
         "item 0, segment 0: rate is -2147483649, outside the 32-bit range"),
        ([(9, [(0, 1, 2**70)])], 1, 1, OverflowError,
         "item 0, segment 0: rate is 1180591620717411303424, outside"),
        ([(HUGE, [])], 1, 1, OverflowError,
         "item 0: length is an integer of 16610 bits, outside the 32-bit range"),
        ([(9, [(0, 1, -HUGE)])], 1, 1, OverflowError,
         "item 0, segment 0: rate is a negative integer of 16610 bits, outside"),
        (EXAMPLE, 2, HUGE, OverflowError, "target is an integer of 16610 bits, outside"),
        (Endless((1, [])), 1, 1, ValueError,
         "items: 1099511627776 items, more than one test case may hold on this machine ("),
        ([(9, Endless((0, 1, 1)))], 1, 1, ValueError,
         "item 0: 1099511627776 segments, more than one test case may hold on this machine ("),
        ([(9, np.broadcast_to(np.array([[0, 1, 1]]), (2**40, 3)))], 1, 1, ValueError,
         "item 0: 1099511627776 segments, more than one test case may hold"),
        ([(9, np.zeros((2, 2), dtype=np.int64))], 1, 1, ValueError,
         "item 0: segments must have the shape (m, 3), not (2, 2)"),
        ([(9, np.zeros(3, dtype=np.int64))], 1, 1, ValueError,
         "item 0: segments must have the shape (m, 3), not (3,)"),
        ([(9, np.zeros((1, 3, 1), dtype=np.int64))], 1, 1, ValueError,
         "item 0: segments must have the shape (m, 3), not (1, 3, 1)"),
        ([(9, np.zeros((2, 3)))], 1, 1, TypeError,
         "item 0: segments must be an integer array, not of dtype float64"),
        ([(9, np.zeros((2, 3), dtype=bool))], 1, 1, TypeError,
         "item 0: segments must be an integer array, not of dtype bool"),
        ([(1, []), (9, np.array([[0, 1, 1], [0, BIG, 1]]))], 1, 1, OverflowError,
         "item 1, segment 1: end is 2147483648, outside the 32-bit range"),
        ([(9, np.array([[0, 1, 2**63]], dtype=np.uint64))], 1, 1, OverflowError,
         "item 0, segment 0: rate is 9223372036854775808, outside"),
        (EXAMPLE, BIG, 1, OverflowError, "speedup is 2147483648, outside the 32-bit range"),
        (EXAMPLE, 2, 2.0, TypeError, "target must be an integer, not float"),
    ],
    ids=param_id,
)
def test_argument_errors(items: Any, speedup: int, target: Any, error: type[Exception],
                         message: str) -> None:
    for call in (vesqor.solve, vesqor.explain):
        with pytest.raises(error) as raised:
            call(items, speedup, target)
        assert str(raised.value).startswith(message)


@pytest.mark.parametrize(
    "answer, text",
    [
        (14 / 3, "4.666666666666667"),
        (np.float64(-1), "-1.000000000000000"),
        (float("-inf"), "-inf"),
        (-1, "-1.000000000000000"),
        (np.int64(2**53), "9007199254740992.000000000000000"),
        (2**1024 - 2**971, f"{float(2**1024 - 2**971):.15f}"),  # the largest double
        (True, TypeError("answer must be a float or an integer, not bool")),
        (np.bool_(False), TypeError("answer must be a float or an integer, not numpy.bool")),
        (np.float32(0.5), TypeError("answer must be a float or an integer, not numpy.float32")),
        ("1", TypeError("answer must be a float or an integer, not str")),
        (2**53 + 1, ValueError("answer is an integer that a double does not hold exactly")),
        (-(2**60) - 1, ValueError("answer is an integer that a double does not hold exactly")),
        (2**1024, ValueError("answer is an integer that a double does not hold exactly")),
        (HUGE, ValueError("answer is an integer that a double does not hold exactly")),
    ],
    ids=param_id,
)
def test_answer_text_takes_only_what_a_double_holds(answer: Any, text: str | Exception) -> None:
    if isinstance(text, str):
        assert vesqor.answer_text(answer) == text
        return
    with pytest.raises(type(text)) as raised:
        vesqor.answer_text(answer)
    assert str(raised.value).startswith(str(text))


def test_solve_file_errors(tmp_path: Path) -> None:
    missing = tmp_path / "missing.in"
    with pytest.raises(FileNotFoundError) as raised:
        vesqor.solve_file(missing)
    assert raised.value.filename == str(missing)
    with pytest.raises(IsADirectoryError) as unreadable:
        vesqor.solve_file(tmp_path)
    assert "test case 1: cannot read" in str(unreadable.value)
    refused = tmp_path / "refused.in"
    refused.write_text(EXAMPLE_FILE + "-3 1 1\n")
    with pytest.raises(ValueError) as refusal:
        vesqor.solve_file(refused)
    assert str(refusal.value).startswith(f"{refused}: test case 3: refused: a negative")
    with pytest.raises(TypeError):
        vesqor.solve_file(3)  # type: ignore[arg-type]
    # Raised while another exception is handled, the error keeps its type.
    try:
        raise KeyError("handled")
    except KeyError:
        with pytest.raises(FileNotFoundError):
            vesqor.solve_file(missing)


def test_explain_matches_vesqor_explain_json(tmp_path: Path) -> None:
    rng = np.random.default_rng(3)
    cases = [random_case(rng) for _ in range(600)]
    (tmp_path / "random.in").write_text(input_text(cases))
    run = subprocess.run([os.environ["VESQOR_EXPLAIN"], "--json", str(tmp_path / "random.in")],
                         capture_output=True, text=True)
    assert run.returncode in (0, 1), run.stderr
    lines = run.stdout.splitlines()
    assert len(lines) == len(cases)
    statuses = set()
    for line, case in zip(lines, cases):
        expected = json.loads(line)
        got = vesqor.explain(*case)
        got["case"] = expected["case"]
        assert got == expected
        assert list(got) == list(expected)
        statuses.add(expected["status"])
    assert statuses == {"reached", "unreachable", "no items", "degenerate"}


def test_explain_worked_example() -> None:
    e = vesqor.explain(EXAMPLE, 2, 12)
    assert (e["answer"], e["status"], e["time"], e["score"], e["check"]) == (
        "4.666666666666667", "reached", "14/3", "12", "ok")
    assert [(r["start"], r["scored"], r["skipped"]) for r in e["schedule"]] == [
        (0, "0", "2"), (2, "2", "0"), (4, "0", "2"), (6, "2/3", "0")]
    assert e["step"]["kind"] == "finish inside"
    assert e["bound"] == {"prices": [{"from": 4, "price": "1/3"}, {"from": 5, "price": "1/6"}],
                          "value": "14/3"}


# Timings mean something only in an optimised build without sanitizers (VESQOR_TIMED=1).
timed = pytest.mark.skipif(os.environ.get("VESQOR_TIMED") != "1",
                           reason="timings need an optimised build without sanitizers")


@timed
def test_small_solve_costs_microseconds() -> None:
    calls = 20000
    start = time.perf_counter()
    for _ in range(calls):
        vesqor.solve(EXAMPLE, 2, 12)
    per_call = (time.perf_counter() - start) / calls
    assert per_call < 50e-6, f"{per_call * 1e6:.1f} us per call"


def generated_files(tmp_path: Path, count: int) -> list[Path]:
    """Files of the vesqor-gen shape "items" (5 * 10^5 items, about 47 MB each)."""
    files = []
    for seed in range(1, count + 1):
        path = tmp_path / f"items{seed}.in"
        with open(path, "wb") as out:
            subprocess.run([os.environ["VESQOR_GEN"], "items", str(seed), "2"], stdout=out,
                           stderr=subprocess.DEVNULL, check=True)
        files.append(path)
    return files


def test_solve_file_on_threads(tmp_path: Path) -> None:
    # A chunk of small test cases, then a large one (2 MB): the answers of one thread.
    path = tmp_path / "many.in"
    with open(path, "wb") as out:
        for shape, divisor in (("cases", "100"), ("items", "50")):
            subprocess.run([os.environ["VESQOR_GEN"], shape, "1", divisor], stdout=out,
                           stderr=subprocess.DEVNULL, check=True)
    one = vesqor.solve_file(path)
    assert len(one) == 10001
    assert same_answers(vesqor.solve_file(path, threads=2), one)
    assert same_answers(vesqor.solve_file(path, threads=0), one)
    with pytest.raises(TypeError):
        vesqor.solve_file(path, threads=-1)
    with pytest.raises(TypeError):
        vesqor.solve_file(path, 2)  # type: ignore[misc]  # threads is named


def test_solving_releases_the_gil(tmp_path: Path) -> None:
    # This thread runs Python code while another is inside solve_file. Were the GIL held by the
    # call, this thread could run only around it (a switch interval, 5 ms, before it starts and
    # after it returns), never in the middle half of it.
    (path,) = generated_files(tmp_path, 1)
    span: dict[str, Any] = {}

    def work() -> None:
        span["start"] = time.perf_counter()
        span["answers"] = vesqor.solve_file(path)
        span["end"] = time.perf_counter()

    worker = threading.Thread(target=work)
    ran = set()  # the 10 ms steps after the start in which this thread ran
    worker.start()
    while worker.is_alive():
        if "start" in span:
            ran.add(int((time.perf_counter() - span["start"]) * 100))
    worker.join()
    steps = (span["end"] - span["start"]) * 100
    assert len(span["answers"]) == 1 and steps > 10
    assert any(steps / 4 < step < 3 * steps / 4 for step in ran), sorted(ran)


@timed
@pytest.mark.skipif((os.cpu_count() or 1) < 2, reason="needs two cores")
def test_two_threads_solve_two_files_on_two_cores(tmp_path: Path) -> None:
    files = generated_files(tmp_path, 2)

    def serial() -> list[vesqor.Answers]:
        return [vesqor.solve_file(f) for f in files]

    def threaded() -> list[vesqor.Answers]:
        results: list[vesqor.Answers] = [np.empty(0), np.empty(0)]

        def work(i: int) -> None:
            results[i] = vesqor.solve_file(files[i])

        threads = [threading.Thread(target=work, args=(i,)) for i in range(2)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        return results

    # After a round to warm up, five rounds, each one after the other and then in two threads;
    # the medians count.
    answers = {serial: serial()}
    times: dict[Callable[[], list[vesqor.Answers]], list[float]] = {serial: [], threaded: []}
    for _ in range(5):
        for run in (serial, threaded):
            start = time.perf_counter()
            answers[run] = run()
            times[run].append(time.perf_counter() - start)
    assert all(same_answers(a, b) for a, b in zip(answers[serial], answers[threaded]))
    assert [len(a) for a in answers[serial]] == [1, 1]
    one_by_one, two_threads = statistics.median(times[serial]), statistics.median(times[threaded])
    speedup = one_by_one / two_threads
    figures = (f"one after the other {one_by_one:.3f} s, two threads {two_threads:.3f} s "
               f"(medians of 5), speed-up {speedup:.2f}, load average {os.getloadavg()}")
    print(figures)
    # Other busy processes (other sessions, under the kernel's autogroup scheduling) leave this
    # one its share of the machine whatever its thread count: then no speed-up can show, and
    # test_solving_releases_the_gil alone checks the threads.
    if speedup < 1.6 and os.getloadavg()[0] >= 1.0:
        pytest.skip("the machine is busy: " + figures)
    assert speedup >= 1.6, figures
