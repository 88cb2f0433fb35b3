#!/usr/bin/env bash
# The search's signature check: the node count that tools/bench prints at its
# default depth must equal the last "Bench: N" in the commit log. A commit that
# changes the search or the evaluation on purpose gives the new count in its
# message; any other difference is an unintended change and fails the gate.
#
# usage: tools/bench-gate.sh [BENCH]   (default: build/tools/bench)
set -euo pipefail
cd "$(dirname "$0")/.."
bench=${1:-build/tools/bench}

expected=$(git log --format=%B 2>/dev/null | sed -n 's/^Bench: *\([0-9][0-9]*\) *$/\1/p' | head -n 1)
if [ -z "$expected" ]; then
  echo "bench gate: no \"Bench: N\" line in the commit log" >&2
  exit 1
fi
actual=$("$bench" | sed -n 's/^Nodes: *\([0-9][0-9]*\)$/\1/p')
if [ "$actual" != "$expected" ]; then
  echo "bench gate: tools/bench prints Nodes: ${actual:-nothing}, the log says Bench: $expected" >&2
  exit 1
fi
echo "bench gate: Nodes: $actual as the log says"
