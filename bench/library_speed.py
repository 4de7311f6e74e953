#!/usr/bin/python3
# Times the library and the Python module against the program, alternately, in one run: on
# `vesqor-gen cases 1` (48 MB, 10^6 test cases) the program, the C++ solve_file and the Python
# solve_file (the call alone, and its peak above the interpreter with numpy); solve_many against a
# loop of solve on 50,000 small test cases; solve_arrays on 400,000 random test cases of 1 to 3
# items on 1 and 2 threads against the program on the same test cases written as a file. By hand,
# not in CI; about a minute, 80 MB in a temporary folder. Checks that every run gives the same
# answers.
#
# Usage: bench/library_speed.py BUILD_DIR [RUNS]   (default: 7)
# BUILD_DIR: a Release build with -DVESQOR_PYTHON=ON (vesqor, its python/ folder, tools/vesqor-gen
# and bench/vesqor-library-solve-file).
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path
from typing import Callable

build = Path(sys.argv[1]).resolve()
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
sys.path.insert(0, str(build / "python"))

import numpy as np  # noqa: E402

import vesqor  # noqa: E402

python = sys.executable


def timed(command: list[str]) -> tuple[float, int, str]:
    """Wall seconds, peak KiB and standard output of one process."""
    with tempfile.NamedTemporaryFile("r") as t:
        out = subprocess.run(["/usr/bin/time", "-f", "%e %M", "-o", t.name, *command],
                             check=True, capture_output=True, text=True).stdout
        seconds, kib = t.read().split()
    return float(seconds), int(kib), out


def wall(call: Callable[[], object]) -> float:
    start = time.perf_counter()
    call()
    return time.perf_counter() - start


def lines(answers: np.ndarray) -> str:
    """The program's answer lines for these answers."""
    return "".join(vesqor.answer_text(float(v)) + "\n" for v in answers)


def median(values: list[float]) -> float:
    return statistics.median(values)


def file_costs(work: Path) -> None:
    cases = work / "cases.in"
    with open(cases, "wb") as f:
        subprocess.run([str(build / "tools" / "vesqor-gen"), "cases", "1"], stdout=f,
                       stderr=subprocess.DEVNULL, check=True)
    program = [str(build / "vesqor"), str(cases), str(work / "program.out")]
    cpp = [str(build / "bench" / "vesqor-library-solve-file"), str(cases)]
    prelude = f"import sys, time; sys.path.insert(0, {str(build / 'python')!r}); import vesqor\n"
    call = (prelude + "t = time.perf_counter(); a = vesqor.solve_file(sys.argv[1])\n"
            "print(time.perf_counter() - t, len(a), a.sum())")
    rows: dict[str, list[tuple[float, int]]] = {"program": [], "C++": [], "Python": [],
                                                "interpreter": []}
    sums = set()
    for _ in range(runs):
        s, k, _out = timed(program)
        rows["program"].append((s, k))
        s, k, out = timed(cpp)
        rows["C++"].append((s, k))
        sums.add(out.split()[-1])
        s, k, out = timed([python, "-c", call, str(cases)])
        rows["Python"].append((float(out.split()[0]), k))
        s, k, _out = timed([python, "-c", prelude + "import numpy"])
        rows["interpreter"].append((s, k))
    assert lines(vesqor.solve_file(cases)) == (work / "program.out").read_text(), "answers differ"
    assert len(sums) == 1, "the C++ answers differ from run to run"
    n = len(vesqor.solve_file(cases))
    base_s = median([s for s, _ in rows["program"]])
    base_k = median([k for _, k in rows["program"]])
    print(f"{cases.stat().st_size / 1e6:.0f} MB, {n} test cases; medians of {runs} runs")
    print(f"{'':14} {'wall s':>8} {'x program':>10} {'peak MB':>8} {'B/answer above':>15}")
    interpreter_k = median([k for _, k in rows["interpreter"]])
    for name, base in (("program", base_k), ("C++", base_k), ("Python", interpreter_k)):
        s = median([s for s, _ in rows[name]])
        k = median([k for _, k in rows[name]])
        print(f"{name:14} {s:8.3f} {s / base_s:10.2f} {k / 1024:8.1f} "
              f"{(k - base) * 1024 / n:15.1f}")
    print(f"{'interpreter':14} {'':8} {'':10} {interpreter_k / 1024:8.1f}   (numpy imported)")
    print("Python: the call alone; peak above the interpreter with numpy")


def small_cases(rng: np.random.Generator, count: int) -> list[tuple]:
    cases = []
    for _ in range(count):
        items = []
        for _ in range(int(rng.integers(1, 4))):
            length = int(rng.integers(40, 1000))
            q = length // 4
            segments = []
            for k in range(int(rng.integers(0, 4))):
                start = k * q + int(rng.integers(0, q // 2))
                segments.append((start, start + int(rng.integers(1, q // 2)),
                                 int(rng.integers(-5, 21))))
            items.append((length, segments))
        cases.append((items, int(rng.integers(1, 6)), int(rng.integers(1, 10000))))
    return cases


def columns(cases: list[tuple]) -> dict[str, np.ndarray]:
    items = [it for c in cases for it in c[0]]
    return {
        "case_items": np.array([len(c[0]) for c in cases], np.int32),
        "item_lengths": np.array([it[0] for it in items], np.int32),
        "item_segments": np.array([len(it[1]) for it in items], np.int32),
        "segments": np.array([s for it in items for s in it[1]], np.int32).reshape(-1, 3),
        "speedups": np.array([c[1] for c in cases], np.int32),
        "targets": np.array([c[2] for c in cases], np.int32),
    }


def file_text(cases: list[tuple]) -> str:
    lines = []
    for items, speedup, target in cases:
        lines.append(f"{len(items)} {speedup} {target}")
        for length, segments in items:
            lines.append(f"{length} {len(segments)}")
            lines.extend(f"{s} {e} {r}" for s, e, r in segments)
    return "\n".join(lines) + "\n"


def batch_costs(work: Path) -> None:
    rng = np.random.default_rng(7)
    many = small_cases(rng, 50000)
    loop_s, many_s = [], []
    for _ in range(runs):
        loop_s.append(wall(lambda: [vesqor.solve(*c) for c in many]))
        many_s.append(wall(lambda: vesqor.solve_many(many)))
    same = np.array([vesqor.solve(*c) for c in many]).tobytes()
    assert vesqor.solve_many(many).tobytes() == same, "solve_many differs from solve"
    print(f"solve_many, 50,000 small test cases: {median(many_s):.3f} s against "
          f"{median(loop_s):.3f} s for a loop of solve: {median(loop_s) / median(many_s):.2f} times")

    cases = small_cases(rng, 400000)
    arrays = columns(cases)
    path = work / "arrays.in"
    path.write_text(file_text(cases))
    program = [str(build / "vesqor"), str(path), str(work / "arrays.out")]
    one, two, prog = [], [], []
    for _ in range(runs):
        prog.append(timed(program)[0])
        one.append(wall(lambda: vesqor.solve_arrays(**arrays, threads=1)))
        two.append(wall(lambda: vesqor.solve_arrays(**arrays, threads=2)))
    answers = vesqor.solve_arrays(**arrays, threads=2)
    assert lines(answers) == (work / "arrays.out").read_text(), "solve_arrays differs"
    print(f"solve_arrays, 400,000 test cases of 1 to 3 items ({path.stat().st_size / 1e6:.0f} MB "
          f"as a file): threads=1 {median(one):.3f} s, threads=2 {median(two):.3f} s "
          f"({median(one) / median(two):.2f} times), the program on the file {median(prog):.3f} s")


def main() -> None:
    print(f"load average before: {os.getloadavg()[0]:.2f}")
    with tempfile.TemporaryDirectory() as folder:
        file_costs(Path(folder))
        batch_costs(Path(folder))
    print(f"load average after: {os.getloadavg()[0]:.2f}")


main()
