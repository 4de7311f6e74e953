# The types of the compiled module vesqor._vesqor, checked against it by tests/python/test_stubs.py
# and by mypy's stubtest; the types of items, test cases, arrays and the explanation are in types.py.
import os
from typing import Iterable, SupportsIndex

from vesqor.types import Answers, Block, Case, Explanation, IntArray, Items, SegmentArray

__version__: str

def solve(items: Items, speedup: SupportsIndex, target: SupportsIndex) -> float: ...
def answer_text(answer: float) -> str: ...
def solve_file(
    path: str | bytes | os.PathLike[str] | os.PathLike[bytes], *, threads: SupportsIndex = 1
) -> Answers: ...
def solve_many(cases: Iterable[Case], *, threads: SupportsIndex = 1) -> Answers: ...
def solve_arrays(
    case_items: IntArray,
    item_lengths: IntArray,
    item_segments: IntArray,
    segments: SegmentArray,
    speedups: IntArray,
    targets: IntArray,
    *,
    threads: SupportsIndex = 1,
) -> Answers: ...
def explain(items: Items, speedup: SupportsIndex, target: SupportsIndex) -> Explanation: ...
def solve_block(
    path: str | bytes | os.PathLike[str] | os.PathLike[bytes],
    begin: SupportsIndex,
    end: SupportsIndex,
    *,
    start: SupportsIndex | None = None,
) -> Block: ...
