# vesqor.dask: one file solved in blocks on the workers of a Dask cluster, joined by the chain rule
# into exactly vesqor.solve_file's answers. Client memory: the answers plus O(blocks); tested in
# tests/python/test_dask_blocks.py.
"""Solve one input file on a Dask cluster, block by block, with exactly the answers and errors of
vesqor.solve_file: solve_file(path, *, blocksize="64 MiB"), and solve_counted, which also counts
the blocks solved again.

Needs dask and distributed (python3-dask, python3-distributed), and numpy. Every worker reads its
blocks itself from the file at the same path: a shared or network file system, mounted at the same
place on every machine (a symbolic link can make it so). Nothing else is sent to the workers.
"""
import errno
import os
from functools import partial
from typing import Any, Callable

import numpy as np
import numpy.typing as npt
from dask.base import compute
from dask.delayed import delayed
from dask.utils import parse_bytes

from vesqor._vesqor import solve_block
from vesqor.types import Block

__all__ = ["solve_file", "solve_counted"]

Path = str | bytes | os.PathLike[str] | os.PathLike[bytes]
# Solves the block [begin, end) of the file, from a given start.
Resolve = Callable[[int, int, int], Block]


def solve_file(path: Path, *, blocksize: int | str = "64 MiB") -> npt.NDArray[np.float64]:
    """Every test case's answer of the file, as vesqor.solve_file(path) gives them, solved in
    blocks of blocksize bytes (a number, or a string such as "64 MiB" as dask.utils.parse_bytes
    reads it) on the workers of the current Dask client, or on Dask's default scheduler without one.

    Each block is solved from its own guess of its first test-case start; the client then joins
    the blocks in order, each from where the block before it says the next test case starts, and
    solves again, once, a block whose guess was not that offset (vesqor.solve_block). A file
    whose size or modification time changes while it is read raises OSError (ESTALE) rather than
    mix two versions of it; a rewrite that keeps both within one tick of the file system's clock
    is not seen.

    Returns: a numpy float64 array, the values of vesqor.solve_file(path) bit for bit.

    Raises: what vesqor.solve_file raises, with the same message: OSError when the file cannot be
    opened or read, ValueError for a refused test case, numbered within the whole file; ValueError
    for a blocksize below 1 byte.

    Cost: the file read once across the workers, plus per block the test case that runs past its
    end and 64 KiB to guess, and a block solved again per wrong guess; client memory the answers
    plus O(blocks).
    """
    return solve_counted(path, blocksize=blocksize)[0]


def solve_counted(path: Path, *,
                  blocksize: int | str = "64 MiB") -> tuple[npt.NDArray[np.float64], int, int]:
    """solve_file(path, blocksize=blocksize), and how it went: (answers, the blocks solved, the
    blocks among them solved again because their guessed start was wrong)."""
    size = parse_bytes(blocksize)
    if size < 1:
        raise ValueError(f"blocksize {blocksize!r} is less than 1 byte")
    client = _current_client()
    return _on_default_scheduler(path, size) if client is None else _on_client(client, path, size)


def _current_client() -> Any:
    """The current Dask client, or None."""
    try:
        from distributed import default_client
        return default_client()  # type: ignore[no-untyped-call]
    except (ImportError, ValueError):
        return None


def _solve_block(path: Path, begin: int, end: int, start: int | None = None) -> Block:
    """vesqor.solve_block, as a function the workers can import by name."""
    return solve_block(path, begin, end, start=start)


def _ranges(file_size: int, size: int) -> list[tuple[int, int]]:
    """The blocks [begin, end) that cover a file of file_size bytes (one at least)."""
    return [(b, b + size) for b in range(0, max(file_size, 1), size)]


def _on_client(client: Any, path: Path, size: int) -> tuple[npt.NDArray[np.float64], int, int]:
    # An empty block, read up to the first number, says how large the file is as a worker sees
    # it, or raises as solve_file does.
    stamp = client.submit(_solve_block, path, 0, 0, pure=False).result()["stamp"]
    ranges = _ranges(stamp[0], size)
    # Earlier blocks first; a block solved again goes before them all.
    futures = [client.submit(_solve_block, path, b, e, pure=False, priority=-k)
               for k, (b, e) in enumerate(ranges)]

    def again(begin: int, end: int, start: int) -> Block:
        block: Block = client.submit(_solve_block, path, begin, end, start, pure=False,
                                     priority=1).result()
        return block

    try:
        return _join(path, stamp, ranges, (f.result() for f in futures), again)
    finally:
        client.cancel(futures)


def _on_default_scheduler(path: Path, size: int) -> tuple[npt.NDArray[np.float64], int, int]:
    stamp = _solve_block(path, 0, 0)["stamp"]
    ranges = _ranges(stamp[0], size)
    tasks = [delayed(_solve_block, pure=False)(path, b, e) for b, e in ranges]
    blocks = compute(*tasks)  # type: ignore[no-untyped-call]
    return _join(path, stamp, ranges, iter(blocks), partial(_solve_block, path))


def _join(path: Path, stamp: tuple[int, int], ranges: list[tuple[int, int]], blocks: Any,
          again: Resolve) -> tuple[npt.NDArray[np.float64], int, int]:
    """The chain rule over the blocks of ranges, solved in that order by blocks (an iterator),
    ranges cut from the file as stamp saw it: each block counts from next_start, where the test
    case after the answers so far starts, and is solved again from there where it started
    elsewhere; a block that next_start passes over adds nothing. Each must have seen stamp."""
    parts: list[npt.NDArray[np.float64]] = []
    count = solved = solved_again = 0
    next_start: int | None = 0
    for (begin, end), block in zip(ranges, blocks):
        if next_start is None:
            break
        if next_start >= end:
            continue
        solved += 1
        if block["start"] != next_start:
            block = again(begin, end, next_start)
            solved_again += 1
        if block["stamp"] != stamp:
            raise OSError(errno.ESTALE, "changed while read: " + os.strerror(errno.ESTALE),
                          os.fsdecode(path))
        parts.append(block["answers"])
        count += len(block["answers"])
        _raise_if_failed(path, block, count + 1)
        next_start = block["next"]
    return np.concatenate(parts) if parts else np.empty(0), solved, solved_again


def _raise_if_failed(path: Path, block: Block, test_case: int) -> None:
    """What vesqor.solve_file raises where it meets the block's refused test case or read error,
    test_case counted within the whole file."""
    if block["status"] == "read error":
        code = block["errno"]
        raise OSError(code, f"test case {test_case}: cannot read: {os.strerror(code)}",
                      os.fsdecode(path))
    if block["status"] == "refused":
        raise ValueError(f"{os.fsdecode(path)}: test case {test_case}: refused: a negative item or "
                         f"segment count, or counts allowing more than {block['max_segments']} "
                         "segments")
