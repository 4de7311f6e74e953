#!/usr/bin/env bash
# Checks the .deb that cpack wrote under BUILD_DIR/package: its files against package-files.txt
# (plus vesqor-explain's and the Python package when the build made them), its library dependencies,
# every manual page rendered by man with warnings on, the packaged solver on the README's example,
# the packaged library used by a project (find_package and pkg-config) and the packaged module
# imported by Debian's Python. About 10 seconds.
#
# Usage: packaging/check_package.sh BUILD_DIR
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?usage: check_package.sh BUILD_DIR}"
debs=("$build"/package/vesqor_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "expected one vesqor_*.deb in $build/package" >&2; exit 1; }
deb="${debs[0]}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The Python package's files, when the build made it, and the folder it is installed in under the
# prefix.
package=()
if [ -d "$build/python/vesqor" ]; then
  mapfile -t package < <(find "$build/python/vesqor" -maxdepth 1 -type f -printf 'vesqor/%f\n')
fi
module_dir="$(sed -n 's/^VESQOR_PYTHON_INSTALL_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")"

{
  cat "$here/package-files.txt"
  if [ -e "$build/vesqor-explain" ]; then
    printf '%s\n' ./usr/bin/vesqor-explain ./usr/share/man/man1/vesqor-explain.1.gz
  fi
  for file in "${package[@]}"; do echo "./usr/$module_dir/$file"; done
} | LC_ALL=C sort >"$work/expected"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | LC_ALL=C sort >"$work/actual"
diff -u "$work/expected" "$work/actual" || { echo "package file list differs (- expected, + packaged)" >&2; exit 1; }

depends="$(dpkg-deb -f "$deb" Depends)"
# Runtime libraries by package name, whatever their soname version (libgcc-s<N>, libstdc++<N>).
libs=('libc6' 'libgcc-s[0-9]+' 'libstdc\+\+[0-9]+')
[ -e "$build/vesqor-explain" ] && libs+=('libgmp10')
for lib in "${libs[@]}"; do
  tr ',' '\n' <<<"$depends" | awk '{ print $1 }' | grep -Eqx "$lib" ||
    { echo "Depends lacks $lib: $depends" >&2; exit 1; }
done

dpkg-deb -x "$deb" "$work/root"
for page in "$work"/root/usr/share/man/man1/*.1.gz; do
  warnings="$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || { echo "$(basename "$page"): $warnings" >&2; exit 1; }
done

mkdir "$work/run"
printf '1 2 12\n10 2\n2 4 5\n6 8 3\n0 1 5\n' >"$work/run/vesqor.in"
(cd "$work/run" && "$work/root/usr/bin/vesqor")
printf '4.666666666666667\n-1.000000000000000\n' | cmp - "$work/run/vesqor.out"

# The library as a project uses it from the unpacked package, and the module from Debian's Python.
"$here/../tests/library/installed_test.sh" consumer "$build" "$here/.." "$work/root/usr"
if [ ${#package[@]} -gt 0 ]; then
  PYTHONPATH="$work/root/usr/$module_dir" /usr/bin/python3 -c '
import vesqor
line = vesqor.answer_text(vesqor.solve([(10, [(2, 4, 5), (6, 8, 3)])], 2, 12))
assert line == "4.666666666666667", line
assert vesqor.__file__.startswith("'"$work/root/usr/"'"), vesqor.__file__'
fi
echo "package ok: $(basename "$deb"), $(wc -l <"$work/actual") files, Depends: $depends"
