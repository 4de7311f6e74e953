# The Dask example of docs/library.md run as written: a file split by vesqor-split, its parts solved
# on a LocalCluster of two worker processes on loopback, against one solve_file. About 10 seconds.
import os
import subprocess
import sys
from pathlib import Path

import pytest

import vesqor
from doc_examples import python_blocks

pytest.importorskip("distributed", reason="Dask's distributed is not installed "
                    "(apt-get install python3-dask python3-distributed)")

DOC = Path(__file__).resolve().parents[2] / "docs" / "library.md"


def test_dask_example_gives_the_answers_of_one_solve_file(tmp_path: Path) -> None:
    (example,) = python_blocks(DOC, "Solve a split file on a Dask cluster")
    (tmp_path / "example.py").write_text(example)
    with open(tmp_path / "big.in", "wb") as out:  # 10^4 test cases, about 0.5 MB
        subprocess.run([os.environ["VESQOR_GEN"], "cases", "7", "100"], stdout=out,
                       stderr=subprocess.DEVNULL, check=True)
    # The example calls vesqor-split by name.
    split = Path(os.environ["VESQOR_SPLIT"])
    assert split.name == "vesqor-split"
    env = {**os.environ, "PATH": f"{split.parent}{os.pathsep}{os.environ['PATH']}"}
    run = subprocess.run([sys.executable, "example.py"], cwd=tmp_path, env=env,
                         capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stderr
    expected = [vesqor.answer_text(a) for a in vesqor.solve_file(tmp_path / "big.in")]
    assert run.stdout == f"big.out: {len(expected)} answers\n"
    assert len(list((tmp_path / "big.in.parts").glob("part-*/vesqor.in"))) == 8
    assert (tmp_path / "big.out").read_text().splitlines() == expected
