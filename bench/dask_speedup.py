#!/usr/bin/python3
# Times vesqor.dask.solve_file on a LocalCluster of 2 one-thread worker processes (started before
# timing) against vesqor.solve_file, alternately, on COPIES files of small test cases joined (about
# 48 MB each), then on the same bytes with every newline a space (no guess can be made: every block
# after the first is solved again, one after the other). By hand, not in CI; minutes, and twice
# COPIES x 48 MB of data in a temporary folder.
#
# Prints the load, per input the medians of wall time of solve_file, of one solve_block over the
# whole file (the one-pass solve with the answers as an array, not a list) and of the Dask run, the
# speed-ups (medians of the per-run ratios), and the blocks solved and solved again. Checks that
# every run gives the same values bit for bit.
#
# Usage: bench/dask_speedup.py BUILD_DIR [RUNS [COPIES [BLOCKSIZE]]]   (defaults: 5, 12, "64 MiB")
# BUILD_DIR: a Release build with -DVESQOR_PYTHON=ON (its python/ folder and tools/vesqor-gen).
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path
from typing import Any, Callable

build = Path(sys.argv[1]).resolve()
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
copies = int(sys.argv[3]) if len(sys.argv) > 3 else 12
blocksize = sys.argv[4] if len(sys.argv) > 4 else "64 MiB"
sys.path.insert(0, str(build / "python"))

import numpy as np  # noqa: E402
from distributed import Client, LocalCluster  # noqa: E402

import vesqor  # noqa: E402
import vesqor.dask  # noqa: E402


def timed(f: Callable[[], Any]) -> tuple[float, Any]:
    t0 = time.perf_counter()
    result = f()
    return time.perf_counter() - t0, result


def bits(values: Any) -> bytes:
    return np.asarray(values, dtype=np.float64).tobytes()


def bench(path: Path) -> None:
    size = path.stat().st_size
    whole = lambda: vesqor.solve_block(path, 0, size)["answers"]  # noqa: E731
    expected = bits(vesqor.solve_file(path))  # also brings the file into the page cache
    one, block, blocks, ratios, block_ratios = [], [], [], [], []
    counts = (0, 0)
    for _ in range(runs):
        t_one, answers = timed(lambda: vesqor.solve_file(path))
        assert bits(answers) == expected
        t_block, answers = timed(whole)
        assert bits(answers) == expected
        t_dask, (answers, *counts) = timed(
            lambda: vesqor.dask.solve_counted(path, blocksize=blocksize))
        assert bits(answers) == expected
        one.append(t_one)
        block.append(t_block)
        blocks.append(t_dask)
        ratios.append(t_one / t_dask)
        block_ratios.append(t_block / t_dask)
    med = statistics.median
    print(f"| {path.name} | {size / 1e6:.0f} MB | {med(one):.2f} s | {med(block):.2f} s "
          f"| {med(blocks):.2f} s | {med(ratios):.2f} | {med(block_ratios):.2f} "
          f"| {counts[0]} | {counts[1]} |", flush=True)


def main() -> None:
    with tempfile.TemporaryDirectory() as work:
        cases = Path(work) / "cases.in"
        with open(cases, "wb") as out:
            for seed in range(1, copies + 1):
                subprocess.run([str(build / "tools" / "vesqor-gen"), "cases", str(seed)],
                               stdout=out, stderr=subprocess.DEVNULL, check=True)
        flat = Path(work) / "cases-flat.in"
        flat.write_bytes(cases.read_bytes().replace(b"\n", b" "))
        with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                          dashboard_address=None) as cluster, Client(cluster):
            print(f"load before: {' '.join(open('/proc/loadavg').read().split()[:3])}; {runs} "
                  f"runs per input, alternating; blocks of {blocksize}; {os.cpu_count()} cores")
            print("| Input | Size | solve_file | one solve_block | vesqor.dask | Speed-up "
                  "| vs solve_block | Blocks | Solved again |")
            print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
            bench(cases)
            bench(flat)
            print(f"load after: {' '.join(open('/proc/loadavg').read().split()[:3])}")


if __name__ == "__main__":
    main()
