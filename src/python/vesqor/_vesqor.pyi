# The types of the compiled module vesqor._vesqor, checked against it by tests/python/test_stubs.py
# and by mypy's stubtest; the types of items and of the explanation are in types.py.
import os
from typing import SupportsIndex

from vesqor.types import Block, Explanation, Items

__version__: str

def solve(items: Items, speedup: SupportsIndex, target: SupportsIndex) -> float: ...
def answer_text(answer: float) -> str: ...
def solve_file(
    path: str | bytes | os.PathLike[str] | os.PathLike[bytes], *, threads: SupportsIndex = 1
) -> list[float]: ...
def explain(items: Items, speedup: SupportsIndex, target: SupportsIndex) -> Explanation: ...
def solve_block(
    path: str | bytes | os.PathLike[str] | os.PathLike[bytes],
    begin: SupportsIndex,
    end: SupportsIndex,
    *,
    start: SupportsIndex | None = None,
) -> Block: ...
