#!/usr/bin/env bash
# The searches' signature check: the node counts that tools/bench prints at
# its default depth must equal the last "Bench: N" (the default search) and
# the last "Bench classic: N" (the classic search) in the commit log. A commit
# that changes a search or the evaluation on purpose gives the new count in
# its message; any other difference is an unintended change and fails the gate.
#
# usage: tools/bench-gate.sh [BENCH]   (default: build/tools/bench)
set -euo pipefail
cd "$(dirname "$0")/.."
bench=${1:-build/tools/bench}

# check LABEL [WORD]: the bench of WORD's search against the log's "LABEL: N".
check() {
  local label=$1 expected actual
  expected=$(git log --format=%B 2>/dev/null | sed -n "s/^$label: *\([0-9][0-9]*\) *\$/\1/p" | head -n 1)
  if [ -z "$expected" ]; then
    echo "bench gate: no \"$label: N\" line in the commit log" >&2
    return 1
  fi
  actual=$("$bench" "${@:2}" | sed -n 's/^Nodes: *\([0-9][0-9]*\)$/\1/p')
  if [ "$actual" != "$expected" ]; then
    echo "bench gate: tools/bench ${*:2} prints Nodes: ${actual:-nothing}, the log says $label: $expected" >&2
    return 1
  fi
  echo "bench gate: Nodes: $actual as the log says ($label)"
}
check Bench
check "Bench classic" classic
