#!/usr/bin/env bash
# The Python package as pip users get it: an sdist, a wheel built from it alone (through CMake,
# offline), installed into a fresh venv and tested there from outside the clone; numpy required by
# the wheel; mypy --strict on the docs' Python examples and the tests; stubtest. About
# 3 minutes on 2 cores, most of it the wheel's build.
#
# Usage: packaging/check_wheel.sh BUILD_DIR   (a build with the programs the tests call)
set -euo pipefail

source="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:?usage: check_wheel.sh BUILD_DIR}" && pwd)"
python=/usr/bin/python3  # Debian's, with python3-build, -venv, -setuptools, -wheel, -mypy
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export PYTHONDONTWRITEBYTECODE=1
version="$(sed -n 's/^project(vesqor VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")"
[ -n "$version" ] || { echo "no project version in $source/CMakeLists.txt" >&2; exit 1; }

# The sdist, then the wheel from the unpacked sdist, with Debian's setuptools, wheel and
# pybind11-dev instead of the Python index's.
"$python" -m build --no-isolation --skip-dependency-check --outdir "$work/dist" "$source" \
  >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }
wheels=("$work"/dist/vesqor-"$version"-*.whl)
[ -f "${wheels[0]}" ] && [ -f "$work/dist/vesqor-$version.tar.gz" ] ||
  { ls "$work/dist" >&2; echo "expected vesqor-$version.tar.gz and one wheel" >&2; exit 1; }
wheel="${wheels[0]}"
"$python" - "$wheel" <<'EOF'
import re, sys, zipfile
names = zipfile.ZipFile(sys.argv[1]).namelist()
parts = [r"__init__\.py", r"types\.py", r"dask\.py", r"_vesqor\.pyi", r"py\.typed",
         r"_vesqor\.cpython-.*\.so"]
missing = [p for p in parts if not any(re.fullmatch("vesqor/" + p, n) for n in names)]
assert not missing, f"the wheel lacks {missing}: {names}"
EOF

# Everything below runs outside the clone, so nothing is imported from it or from the build.
cd "$work"
"$python" -m venv --system-site-packages venv
venv/bin/python -m pip install -q --no-index --no-deps "$wheel"
venv/bin/python - "$version" <<'EOF'
import importlib.metadata, sys
import vesqor
assert vesqor.__file__.startswith(sys.prefix + "/lib/"), vesqor.__file__
assert vesqor.__version__ == importlib.metadata.version("vesqor") == sys.argv[1], vesqor.__version__
EOF
VESQOR_VERSION="$version" VESQOR_BIN="$build/vesqor" VESQOR_EXPLAIN="$build/vesqor-explain" \
  VESQOR_GEN="$build/tools/vesqor-gen" VESQOR_SPLIT="$build/vesqor-split" \
  venv/bin/python -m pytest -q -p no:cacheprovider "$source/tests/python"

# numpy is a requirement of the package: the wheel says so, and the module does not load without it.
"$python" -m venv bare
bare/bin/python -m pip install -q --no-index --no-deps "$wheel"
bare/bin/python - <<'EOF'
import importlib.metadata
assert "numpy" in importlib.metadata.requires("vesqor"), importlib.metadata.requires("vesqor")
try:
    import numpy
    raise SystemExit("numpy is importable in the bare venv")
except ImportError:
    pass
try:
    import vesqor
    raise SystemExit("vesqor imported without numpy")
except ImportError as e:
    assert "numpy" in str(e), e
EOF

# The types as users' mypy sees them in the installed package: the Python examples of the README
# and docs/library.md as written there, the Python tests, and the stub against the module.
"$python" "$source/tests/python/doc_examples.py" examples "$source/README.md" \
  "$source/docs/library.md"
venv/bin/python -m mypy --strict --config-file "$source/tests/python/mypy.ini" \
  --cache-dir "$work/mypy-cache" examples "$source/tests/python"
venv/bin/python -m mypy.stubtest --mypy-config-file "$source/tests/python/mypy.ini" vesqor._vesqor
# The package's own Python, from the sources the wheel was made of (mypy is silent on installed code).
(cd "$source/src/python" && "$work/venv/bin/python" -m mypy --strict --cache-dir "$work/mypy-cache" \
  -p vesqor)
echo "wheel ok: $(basename "$wheel") and vesqor-$version.tar.gz"
