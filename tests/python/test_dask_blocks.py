# vesqor.solve_block and vesqor.dask.solve_file against vesqor.solve_file: the same values bit for
# bit and the same exceptions, on Dask's default scheduler for many block sizes; read errors on a
# failing file system; a file changed between blocks; the docs' example on a real LocalCluster on
# loopback. About 20 seconds.
import errno
import os
import subprocess
import sys
import time
from pathlib import Path
from typing import Any, Callable, Iterator

import numpy as np
import pytest

import vesqor

pytest.importorskip("distributed", reason="Dask's distributed is not installed "
                    "(apt-get install python3-dask python3-distributed)")
import vesqor.dask  # noqa: E402
from doc_examples import python_blocks  # noqa: E402

DOC = Path(__file__).resolve().parents[2] / "docs" / "library.md"

Outcome = tuple[str, Any]


def outcome(solve: Callable[[], Any]) -> Outcome:
    """The answers' bits, or the exception's type, args and filename."""
    try:
        values = np.asarray(solve(), dtype=np.float64)
    except (OSError, ValueError) as e:
        return type(e).__name__, (e.args, getattr(e, "filename", None))
    return "answers", np.where(np.isnan(values), 1, values.view(np.uint64)).tolist()


def generated(tmp_path: Path, shape: str = "cases", seed: str = "3", div: str = "1000") -> str:
    with open(tmp_path / "gen.in", "wb") as out:
        subprocess.run([os.environ["VESQOR_GEN"], shape, seed, div], stdout=out,
                       stderr=subprocess.DEVNULL, check=True)
    return (tmp_path / "gen.in").read_text()


def write(tmp_path: Path, text: str, name: str = "in") -> Path:
    (tmp_path / name).write_text(text)
    return tmp_path / name


def test_solve_block_reads_from_its_start_to_the_next() -> None:
    path = Path(__file__).resolve().parents[2] / "examples" / "vesqor.in"
    text = path.read_text()
    second = text.index("0 1 5")
    block = vesqor.solve_block(path, 0, second)
    assert block["answers"].dtype == np.float64
    assert block["answers"].tolist() == [14 / 3]
    assert (block["start"], block["next"], block["status"]) == (0, second, "done")
    rest = vesqor.solve_block(path, second, len(text), start=second)
    assert rest["answers"].tolist() == [-1.0] and rest["next"] is None


@pytest.mark.parametrize("layout", ["lines", "one line", "refused", "bad token"])
def test_default_scheduler_gives_solve_file_on_every_block_size(tmp_path: Path,
                                                                layout: str) -> None:
    text = generated(tmp_path, div="10000")  # 100 test cases
    lines = text.splitlines(keepends=True)
    if layout == "one line":
        text = text.replace("\n", " ")
    elif layout == "refused":
        text = "".join(lines[:len(lines) // 2]) + "1 1 1\n5 -2\n" + "".join(lines[len(lines) // 2:])
    elif layout == "bad token":
        text = "".join(lines[:len(lines) // 2]) + "x\n" + "".join(lines[len(lines) // 2:])
    path = write(tmp_path, text)
    expected = outcome(lambda: vesqor.solve_file(path))
    # Down to a few bytes: every test-case start falls on a block edge (the C++ tests take every
    # size; these check the module's own join of the same rule).
    sizes: list[int | str] = [2, 3, 7, 16, 31, 100, 1000, len(text), "64 MiB"]
    for size in sizes:
        assert outcome(lambda: vesqor.dask.solve_file(path, blocksize=size)) == expected, size


def test_errors_of_the_file_and_the_arguments(tmp_path: Path) -> None:
    missing = tmp_path / "missing.in"
    assert (outcome(lambda: vesqor.dask.solve_file(missing))
            == outcome(lambda: vesqor.solve_file(missing)))
    with pytest.raises(ValueError, match="less than 1 byte"):
        vesqor.dask.solve_file(write(tmp_path, "0 1 1\n"), blocksize=0)


def test_a_file_changed_between_blocks_raises(tmp_path: Path,
                                              monkeypatch: pytest.MonkeyPatch) -> None:
    path = write(tmp_path, generated(tmp_path, div="1000"))
    solve_block = vesqor.dask._solve_block
    calls = 0

    def rewriting(*args: Any, **kwargs: Any) -> vesqor.Block:
        nonlocal calls
        calls += 1
        if calls == 3:  # after the look at the file and the first block
            with open(path, "a") as f:
                f.write("0 1 1\n")
            os.utime(path, ns=(time.time_ns(), time.time_ns() + 10**9))
        return solve_block(*args, **kwargs)

    monkeypatch.setattr(vesqor.dask, "_solve_block", rewriting)
    with pytest.raises(OSError) as raised:
        vesqor.dask.solve_file(path, blocksize="16 KiB")
    assert raised.value.errno == errno.ESTALE


@pytest.fixture
def failing_fs(tmp_path: Path) -> Iterator[Callable[[int], Path]]:
    """The file at-N of a failing file system (tests/fault/failing_fs.cpp) over a generated file:
    its bytes, every read at or past byte N failing with EIO."""
    program = os.environ.get("VESQOR_FAILING_FS")
    if not program or not os.access("/dev/fuse", os.R_OK | os.W_OK):
        pytest.skip("no failing_fs or no /dev/fuse")
    source = write(tmp_path, generated(tmp_path, div="100"))  # past one 256 KiB read
    mount = tmp_path / "mnt"
    mount.mkdir()
    fs = subprocess.Popen([program, str(source), str(mount), "-f"], stderr=subprocess.DEVNULL)
    try:
        for _ in range(200):
            if (mount / "at-0").exists():
                break
            time.sleep(0.02)
        else:
            pytest.skip("failing_fs could not mount")
        yield lambda at: mount / f"at-{at}"
    finally:
        subprocess.run(["fusermount3", "-u", str(mount)], stderr=subprocess.DEVNULL)
        fs.wait(timeout=10)


def test_read_errors_in_the_middle_and_at_block_edges(failing_fs: Callable[[int], Path]) -> None:
    size = os.path.getsize(failing_fs(0))
    block = size // 5
    for at in [size // 2, 2 * block - 1, 2 * block, 2 * block + 1, 256 << 10]:
        expected = outcome(lambda: vesqor.solve_file(failing_fs(at)))
        assert expected[0] == "OSError" and expected[1][0][0] == errno.EIO
        for blocksize in [block, 4096]:
            got = outcome(lambda: vesqor.dask.solve_file(failing_fs(at), blocksize=blocksize))
            assert got == expected, (at, blocksize)


def test_docs_example_on_a_local_cluster(tmp_path: Path) -> None:
    (example,) = python_blocks(DOC, "Solve one file on a Dask cluster")
    (tmp_path / "example.py").write_text(example)
    path = write(tmp_path, generated(tmp_path, div="10"), "big.in")  # 10^5 test cases, 5 MB
    run = subprocess.run([sys.executable, "example.py"], cwd=tmp_path, capture_output=True,
                         text=True, timeout=300)
    assert run.returncode == 0, run.stderr
    expected = [vesqor.answer_text(a) for a in vesqor.solve_file(path)]
    assert run.stdout == f"big.out: {len(expected)} answers\n"
    assert (tmp_path / "big.out").read_text().splitlines() == expected
