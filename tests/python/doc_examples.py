# The Python examples of the docs, taken from the Markdown as written, so what is type-checked and
# run is what readers see. Linear in the file's size; used by test_dask_example.py and CI's mypy run.
"""`python3 doc_examples.py OUT_DIR DOC...` writes every Python example of each DOC into OUT_DIR as
STEM_N.py (the README's first as readme_1.py); a DOC without one is an error."""
import sys
from pathlib import Path


def python_blocks(doc: Path, heading: str | None = None) -> list[str]:
    """The ```python blocks of the Markdown file doc, or only those under the given heading (of
    any level, up to the next heading)."""
    blocks: list[str] = []
    block: list[str] | None = None  # the lines of the Python block being read
    fenced = False  # inside a fenced block of another language
    inside = heading is None
    for line in doc.read_text().splitlines():
        if block is not None:
            if line == "```":
                blocks.append("\n".join(block) + "\n")
                block = None
            else:
                block.append(line)
        elif line.startswith("```"):
            fenced = not fenced
            if line == "```python" and inside:
                block, fenced = [], False
        elif not fenced and line.startswith("#") and heading is not None:
            inside = line.lstrip("#").strip() == heading
    return blocks


def main(out_dir: Path, docs: list[Path]) -> None:
    out_dir.mkdir(parents=True, exist_ok=True)
    for doc in docs:
        blocks = python_blocks(doc)
        if not blocks:
            sys.exit(f"{doc}: no Python example")
        for n, block in enumerate(blocks, 1):
            (out_dir / f"{doc.stem.lower()}_{n}.py").write_text(block)


if __name__ == "__main__":
    main(Path(sys.argv[1]), [Path(a) for a in sys.argv[2:]])
