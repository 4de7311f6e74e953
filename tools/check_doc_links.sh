#!/usr/bin/env bash
# Checks that every relative link in README.md and docs/*.md names a file that exists and, after a
# '#', a heading of that file (GitHub's anchors). Exit 1 listing each broken link. Well under a second.
#
# Usage: tools/check_doc_links.sh   (from anywhere; checks the repository it sits in)
set -euo pipefail
cd "$(dirname "$0")/.."

# The anchors of a Markdown file's headings: lower case, punctuation dropped, spaces as hyphens.
anchors() {
  grep -E '^#{1,6} ' "$1" | sed -E 's/^#+ +//' | tr 'A-Z' 'a-z' | sed -E 's/[^a-z0-9 _-]//g; s/ /-/g'
}

broken=0
for page in README.md docs/*.md; do
  dir="$(dirname "$page")"
  while IFS= read -r target; do
    case "$target" in http://* | https://* | mailto:*) continue ;; esac
    path="${target%%#*}"
    anchor=""
    [[ "$target" == *"#"* ]] && anchor="${target#*#}"
    file="$page"
    [ -n "$path" ] && file="$dir/$path"
    if [ ! -e "$file" ]; then
      echo "$page: link to a missing file: $target"
      broken=1
    elif [ -n "$anchor" ] && ! anchors "$file" | grep -qxF -- "$anchor"; then
      echo "$page: link to a missing heading: $target"
      broken=1
    fi
  done < <(grep -oE '\]\([^)]+\)' "$page" | sed -E 's/^\]\(//; s/\)$//')
done
[ "$broken" -eq 0 ] && echo "links ok"
exit "$broken"
