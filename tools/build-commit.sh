#!/usr/bin/env bash
# Builds the engines of one commit (a release build, without the tests) into a
# folder of their own, with the data files they read beside them, for a match
# of the engine under test against an earlier build (tools/xboard-match.sh
# -baseline DIR). The commit's files are taken with git archive into a
# temporary folder, so the caller's work tree, index and branch are not touched.
#
# usage: tools/build-commit.sh COMMIT DIR
#   COMMIT  anything git names a commit by (a hash, a branch, HEAD~3, main)
#   DIR     receives tarnvik, tarnvik-uci, tarnvik.cfg, tarnvik.bk and COMMIT
#           (the full hash built); made if missing, its engines replaced
set -euo pipefail

[ $# -eq 2 ] || { sed -n '2,12p' "$0"; exit 2; }
commit=$1 dir=$2
root=$(cd "$(dirname "$0")/.." && pwd)
hash=$(git -C "$root" rev-parse --verify "$commit^{commit}")

work=$(mktemp -d /tmp/tarnvik-build-XXXXXX)
trap 'rm -rf "$work"' EXIT
git -C "$root" archive --format=tar "$hash" | tar -x -C "$work"
cmake -S "$work" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DTARNVIK_TESTS=OFF >/dev/null
cmake --build "$work/build" -j "${JOBS:-2}" --target tarnvik tarnvik-uci >/dev/null

mkdir -p "$dir"
for file in tarnvik tarnvik-uci tarnvik.cfg tarnvik.bk; do
  # An old commit may lack a data file (the engine then says so at start-up).
  if [ -f "$work/build/$file" ]; then cp "$work/build/$file" "$dir/"; fi
done
echo "$hash" >"$dir/COMMIT"
echo "built $(git -C "$root" log -1 --format='%h %s' "$hash" | cut -c1-72) into $(cd "$dir" && pwd)"
