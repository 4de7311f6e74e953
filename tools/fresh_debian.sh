#!/usr/bin/env bash
# Runs the README's two commands (run; test) exactly as written, each in its own fresh
# `debootstrap --variant=minbase bookworm` root holding a clean clone of this repository's HEAD,
# and prints for each its exit status, seconds and the packages it installed. By hand, as root,
# with network: debootstrap takes a few minutes, the test command a build of everything.
#
# Usage: sudo tools/fresh_debian.sh [WORKDIR]   (default: a new folder under /var/tmp; kept, with
#        a log per command; MIRROR=URL overrides http://deb.debian.org/debian)
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
mirror="${MIRROR:-http://deb.debian.org/debian}"
work="${1:-$(mktemp -d /var/tmp/vesqor-fresh.XXXXXX)}"
[ "$(id -u)" -eq 0 ] || { echo "fresh_debian.sh: needs root (debootstrap, chroot)" >&2; exit 2; }
mkdir -p "$work"

# The README's commands: each begins with `sudo=$(command -v sudo);` and continues on the lines
# indented further than its own.
commands() {
  awk '/^    sudo=\$\(command -v sudo\); / { if (cmd != "") print cmd; cmd = substr($0, 5); next }
       cmd != "" && /^      / { cmd = cmd "\n" substr($0, 5); next }
       cmd != "" { print cmd; cmd = "" }
       END { if (cmd != "") print cmd }' RS='\n' ORS='\0' "$repo/README.md"
}
mapfile -d '' cmds < <(commands)
[ "${#cmds[@]}" -eq 2 ] || { echo "fresh_debian.sh: expected 2 commands in README.md, found ${#cmds[@]}" >&2; exit 2; }

base="$work/base"
if [ ! -x "$base/usr/bin/apt-get" ]; then
  echo "debootstrap into $base"
  debootstrap --variant=minbase bookworm "$base" "$mirror" >"$work/debootstrap.log" 2>&1
fi

packages() { chroot "$1" dpkg-query -W -f '${db:Status-Abbrev}\n' | grep -c '^ii'; }

mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" || true; done
}
trap cleanup EXIT

# One command in a copy of the fresh root, as root without sudo, stdin closed.
run_in_fresh_root() {
  local name="$1" cmd="$2" root="$work/$1"
  # A root left mounted by an interrupted run: never delete through its /dev into the host's.
  umount -lq "$root/dev" "$root/proc" 2>/dev/null || true
  rm -rf --one-file-system "$root"
  cp -a "$base" "$root"
  git clone -q "$repo" "$root/root/vesqor"
  git -C "$root/root/vesqor" checkout -q "$(git -C "$repo" rev-parse HEAD)"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  mount -t proc proc "$root/proc" && mounted+=("$root/proc")
  mount --rbind /dev "$root/dev" && mounted+=("$root/dev")
  local before after start status=0
  before=$(packages "$root")
  start=$(date +%s.%N)
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 /bin/bash -c "cd /root/vesqor && $cmd" </dev/null >"$work/$name.log" 2>&1 || status=$?
  local seconds
  seconds=$(awk "BEGIN { print $(date +%s.%N) - $start }")
  after=$(packages "$root")
  umount -l "$root/dev" "$root/proc"
  mounted=()
  printf '%s: exit %d, %.0f s, %d packages installed (%d before, %d after); log %s\n' \
    "$name" "$status" "$seconds" $((after - before)) "$before" "$after" "$work/$name.log"
  echo "  last lines:"
  tail -n 4 "$work/$name.log" | sed 's/^/    /'
}

run_in_fresh_root run "${cmds[0]}"
run_in_fresh_root test "${cmds[1]}"
