#!/usr/bin/env bash
# Plays tarnvik against Fairy-Max (or another opponent) inside the real xboard
# GUI (its own match mode, no window: a virtual X display) at one or more time
# controls, saves the games and xboard's debug log, and summarises each match:
# the score and its Elo difference, the longest game, every incident (illegal
# moves, protocol errors, crashes, hangs and time losses), and both engines'
# mean and longest time per move and the least time each had left.
# Not part of the tests; it installs Debian packages when they are missing.
#
# usage: tools/xboard-match.sh [-n GAMES] [-o DIR] [-uci] [-ponder] [-threads N] [-hash MB] [-noadjudicate]
#                              [-fen FILE] [-pgn FILE] [-variant NAME] [-stockfish ELO]
#                              [-opponent NAME] [-first-options LIST] [-second-options LIST]
#                              [MATCH...] [ENGINE]
#   MATCH  one of the named controls, each played as its own match:
#            sudden     the whole game in 1 minute (xboard sends "level 0 1 0"), 20 games
#            increment  2 minutes + 1 second per move ("level 0 2 1"), 10 games
#            moves      40 moves in 1 minute ("level 40 1 0"), 10 games
#            fixed      2 seconds per move ("st 2"), 10 games
#          or MPS/MINUTES[:SECONDS]+INC (e.g. 0/5+3, 40/2+0, 0/0:15+0) or
#          st:SECONDS for another control (10 games); default: the four above
#   -n     games of every match given after it (overrides the defaults)
#   -o     directory for the games and logs (default: a new one under /tmp)
#   -uci   play tarnvik-uci through xboard's UCI adapter (polyglot) instead;
#          polyglot passes on whole-second increments only: one of 0.02 s
#          reaches the engine as none (it is still added to its clock)
#   -ponder both engines think on the opponent's time (xboard -ponder); the
#          summary adds tarnvik's ponder hit rate (not with -uci)
#   -threads N  search threads: the "threads" key of the engine's configuration
#          copy, and xboard's "cores N" (polyglot does not pass that on)
#   -hash MB  the hash tables' size: xboard sends "memory MB", which polyglot
#          passes on to tarnvik-uci as its Hash option
#   -noadjudicate  xboard neither adjudicates a lost position nor applies the
#          50-move rule, so games run to mate, repetition or bare kings (long games)
#   -fen   every game starts from the first position (a FEN line) of FILE
#   -pgn   every game starts with the moves of the first game of FILE, then the
#          engines play on from its last position
#   -variant NAME  xboard's variant, e.g. fischerandom (Chess960: every game
#          from a new start position xboard draws)
#   -stockfish ELO  the opponent is Stockfish at that strength (UCI_LimitStrength,
#          through polyglot) instead of Fairy-Max
#   -opponent  fairymax (the default), stockfish (at full strength unless set
#          otherwise), or tarnvik: a second copy of the engine under test, in
#          the same protocol, named "opponent" in the games (self-play)
#   -first-options / -second-options LIST  option settings for tarnvik / the
#          opponent, as xboard's -firstOptions / -secondOptions take them:
#          NAME=VALUE,NAME=VALUE (a check is 1 or 0), e.g. a calibration run:
#          -opponent stockfish -first-options "UCI_LimitStrength=1,UCI_Elo=1700"
#          -second-options "UCI_LimitStrength=1,UCI_Elo=1700"
#   ENGINE the engine executable (default: build/tarnvik, with -uci build/tarnvik-uci)
set -euo pipefail

out="" games="" matches=() uci=0 engine="" ponder=-xponder threads="" startOptions=()
opponent=Fairy-Max opponentFlags=(-scp fairymax) selfPlay=0 firstOptions="" secondOptions=""
root=$(cd "$(dirname "$0")/.." && pwd)
while [ $# -gt 0 ]; do
  case "$1" in
    -n) games=$2; shift 2 ;;
    -o) out=$2; shift 2 ;;
    -uci) uci=1; shift ;;
    -ponder) ponder=-ponder; shift ;;
    -threads) threads=$2; shift 2 ;;
    -hash) startOptions+=(-defaultHashSize "$2"); shift 2 ;;
    -noadjudicate) startOptions+=(-adjudicateLossThreshold 0 -ruleMoves 0); shift ;;
    -fen) startOptions+=(-loadPositionFile "$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"); shift 2 ;;
    -pgn) startOptions+=(-loadGameFile "$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"); shift 2 ;;
    -variant) startOptions+=(-variant "$2"); shift 2 ;;
    -stockfish)
      opponent=Stockfish
      opponentFlags=(-scp stockfish -sUCI) secondOptions="UCI_LimitStrength=1,UCI_Elo=$2"; shift 2 ;;
    -opponent)
      case "$2" in
        fairymax) opponent=Fairy-Max opponentFlags=(-scp fairymax) selfPlay=0 ;;
        stockfish) opponent=Stockfish opponentFlags=(-scp stockfish -sUCI) selfPlay=0 ;;
        tarnvik) opponent=opponent selfPlay=1 ;;
        *) echo "unknown opponent $2 (fairymax, stockfish or tarnvik)" >&2; exit 1 ;;
      esac
      shift 2 ;;
    -first-options) firstOptions=$2; shift 2 ;;
    -second-options) secondOptions=$2; shift 2 ;;
    -h|--help) sed -n '2,49p' "$0"; exit 0 ;;
    sudden) matches+=("sudden ${games:-20} -tc 1 -inc 0"); shift ;;
    increment) matches+=("increment ${games:-10} -tc 2 -inc 1"); shift ;;
    moves) matches+=("moves ${games:-10} -mps 40 -tc 1 -inc -1"); shift ;;
    fixed) matches+=("fixed ${games:-10} -st 0:02"); shift ;;
    */*+*)
      mps=${1%%/*} rest=${1#*/}; minutes=${rest%+*} inc=${rest##*+}
      options="-tc $minutes -inc $inc"
      # xboard's classical mode: moves per period and no increment.
      if [ "$mps" -gt 0 ] && [ "$inc" = 0 ]; then options="-mps $mps -tc $minutes -inc -1"; fi
      matches+=("tc-$mps-${minutes/:/.}-$inc ${games:-10} $options"); shift ;;
    st:*)
      s=${1#st:}
      matches+=("st-$s ${games:-10} -st $((s / 60)):$(printf %02d $((s % 60)))"); shift ;;
    *) engine=$1; shift ;;
  esac
done
[ ${#matches[@]} -gt 0 ] || matches=("sudden 20 -tc 1 -inc 0" "increment 10 -tc 2 -inc 1"
                                     "moves 10 -mps 40 -tc 1 -inc -1" "fixed 10 -st 0:02")

# UCI mode: the same matches through xboard's UCI adapter, which is polyglot.
program=tarnvik uciFlags=()
if [ "$uci" -eq 1 ]; then
  program=tarnvik-uci uciFlags=(-fUCI)
fi
[ -n "$engine" ] || engine="$root/build/$program"

# The GUI, the virtual display and the opponent come from Debian.
need=()
command -v xvfb-run >/dev/null 2>&1 || need+=(xvfb xauth)
[ -x /usr/games/xboard ] || command -v xboard >/dev/null 2>&1 || need+=(xboard)
[ "$opponent" != Fairy-Max ] || [ -x /usr/games/fairymax ] || command -v fairymax >/dev/null 2>&1 || need+=(fairymax)
[ "$opponent" != Stockfish ] || [ -x /usr/games/stockfish ] || command -v stockfish >/dev/null 2>&1 || need+=(stockfish)
[ "$uci" -eq 0 ] && [ "$opponent" != Stockfish ] || [ -x /usr/games/polyglot ] || command -v polyglot >/dev/null 2>&1 || need+=(polyglot)
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${need[@]}"
fi
export PATH="$PATH:/usr/games"

engine=$(cd "$(dirname "$engine")" && pwd)/$(basename "$engine")
[ -x "$engine" ] || { echo "no engine at $engine (build it first)" >&2; exit 1; }
[ -n "$out" ] || out=$(mktemp -d /tmp/tarnvik-match-XXXXXX)
mkdir -p "$out"
out=$(cd "$out" && pwd)

# The engine runs from a copy of its directory, so what it learns during the
# match stays out of the build; it is given by full path to find its files.
mkdir -p "$out/engine"
cp "$engine" "$out/engine/$program"
for data in tarnvik.cfg tarnvik.bk; do
  [ -f "$(dirname "$engine")/$data" ] && cp "$(dirname "$engine")/$data" "$out/engine/"
done
rm -f "$out/engine/tarnvik.lrn"
# Self-play: a second copy of the engine under test from the same folder.
if [ "$selfPlay" -eq 1 ]; then
  opponentFlags=(-scp "$out/engine/$program" -sd "$out/engine" -sn opponent)
  [ "$uci" -eq 0 ] || opponentFlags+=(-sUCI)
fi
optionFlags=()
[ -z "$firstOptions" ] || optionFlags+=(-firstOptions "$firstOptions")
[ -z "$secondOptions" ] || optionFlags+=(-secondOptions "$secondOptions")
coreFlags=()
if [ -n "$threads" ]; then
  echo "threads=$threads" >>"$out/engine/tarnvik.cfg"
  coreFlags=(-smpCores "$threads")
fi

# One match: name, games, then xboard's time options. xboard runs in its own
# process group, so that it, its display and the engines can be ended together
# when it lingers after the match or hangs. A game may take at most the time
# of both clocks over 200 moves, however the control is given.
play() {
  local name=$1 games=$2; shift 2
  local log="$out/$name.log" waited=0
  local limit=$((games * 2 * 200 * 3 + 120))
  echo "=== $name: $games games, xboard $*"
  rm -f "$out/$name.pgn" "$out/$name.debug"
  (cd "$out" && exec setsid xvfb-run -a xboard -noGUI "$ponder" -autoCallFlag true \
      -matchGames "$games" "${coreFlags[@]}" \
      "${uciFlags[@]}" -fcp "$out/engine/$program" -fd "$out/engine" \
      "${opponentFlags[@]}" "${optionFlags[@]}" "${startOptions[@]}" \
      "$@" -saveGameFile "$out/$name.pgn" \
      -debug -nameOfDebugFile "$out/$name.debug" >"$log" 2>&1) &
  local pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    if grep -q 'final score' "$log" 2>/dev/null; then
      # The score is shown; give xboard a moment to end on its own.
      sleep 5
      break
    fi
    if [ "$waited" -ge "$limit" ]; then
      echo "HANG: the match did not finish within ${limit}s"
      break
    fi
    sleep 2
    waited=$((waited + 2))
  done
  kill -TERM -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  summarise "$name"
}

# One line per game (tarnvik's colour, result, how it ended, its moves), the
# score from tarnvik's side, and the incidents: every game end that is neither
# a mate, a draw by the rules, a resignation nor a loss on time by the
# opponent, and the complaints xboard logged.
summarise() {
  local pgn="$out/$1.pgn"
  [ -f "$pgn" ] || { echo "no games saved ($out/$1.log)"; return; }
  awk -v opponent="$opponent" '
    function elo(p) { return p <= 0 ? "-inf" : p >= 1 ? "+inf" : sprintf("%+.0f", -400 * log(1 / p - 1) / log(10)) }
    BEGIN { RS = "" }
    /^\[/ { white = ($0 ~ /\[White "[^"]*[Tt]arnvik/); next }
    {
      text = $0; gsub(/\n/, " ", text)
      result = text; sub(/.* /, "", result)
      end = ""
      if (match(text, /\{[^}]*\} *[^ ]+ *$/)) { end = substr(text, RSTART, RLENGTH); sub(/\} *[^ ]+ *$/, "}", end) }
      moves = 0; t = " " text; gsub(/\{[^}]*\}/, " ", t)
      while (match(t, / [0-9]+\./)) { moves = substr(t, RSTART + 1, RLENGTH - 2) + 0; t = substr(t, RSTART + RLENGTH) }
      if (moves > longest) longest = moves
      n++
      colour = white ? "white" : "black"
      if (result == "1/2-1/2") { score += 0.5; draws++ }
      else if ((result == "1-0" && white) || (result == "0-1" && !white)) { score += 1; wins++ }
      else if (result == "1-0" || result == "0-1") losses++
      else other++
      printf "  game %2d  tarnvik %s  %-7s %3d moves  %s\n", n, colour, result, moves, end
      lost = (result == "1-0" && !white) || (result == "0-1" && white)
      if (end ~ /on time/) { if (lost) ownFlags++; else otherFlags++ }
      # An opponent that loses on time before its first moves did not start
      # (its adapter can hang at start-up): such a win is no measurement.
      if (end ~ /[Ii]llegal|[Ff]alse|crash|exit|[Dd]isconnect|unexpected|[Ss]tall|abort/ ||
          (lost && end ~ /on time/) || (!lost && end ~ /on time/ && moves <= 2) ||
          (result != "1-0" && result != "0-1" && result != "1/2-1/2"))
        incidents = incidents sprintf("  game %d: %s %s\n", n, result, end)
    }
    END {
      printf "games %d: tarnvik +%d -%d =%d, score %.1f of %d; longest game %d moves\n", n, wins, losses, draws, score, n, longest
      printf "time losses: tarnvik %d, %s %d\n", ownFlags, opponent, otherFlags
      # The Elo difference the score stands for, with the 95 %% interval of the
      # mean score per game (normal approximation, draws counted as they fell).
      if (n > 0) {
        p = score / n
        se = sqrt((wins * (1 - p) ^ 2 + draws * (0.5 - p) ^ 2 + (n - wins - draws) * p ^ 2) / n / n)
        printf "Elo %s (95 %% interval %s to %s)\n", elo(p), elo(p - 1.96 * se), elo(p + 1.96 * se)
      }
      printf "incidents:%s\n", incidents == "" ? " none in the games" : "\n" incidents
    }' "$pgn"
  grep -i -E 'illegal|error|not respond|stall' "$out/$1.log" | grep -v -E 'ALSA|aplay' | sed 's/^/  log: /' || true
  clockFigures "$out/$1.debug"
  # Through the adapter the lines arrive in SAN: the rate is counted for tarnvik only.
  [ "$ponder" = -xponder ] || [ "$uci" -eq 1 ] || ponderHits "$out/$1.debug"
}

# Pondering: how often the opponent played the reply tarnvik expected, the
# second move of its last line before its move (from xboard's debug log).
ponderHits() {
  [ -f "$1" ] || return 0
  awk '
    / <first : / {
      n = split($0, w, " ")
      # A thinking line: depth, score, time, nodes, then the line.
      if (w[4] ~ /^[0-9]+$/ && w[5] ~ /^-?[0-9]+$/ && w[6] ~ /^[0-9]+$/ && w[7] ~ /^[0-9]+$/ && n >= 9) expected = w[9]
      # The same in UCI through the adapter: "info ... pv MOVE MOVE".
      for (i = 4; i < n; i++) if (w[i] == "pv" && i + 2 <= n) expected = w[i + 2]
      if (w[4] == "move") { waiting = expected; expected = "" }
    }
    / >first : [a-h][1-8][a-h][1-8][qrbn]?$/ && waiting != "" {
      n = split($0, w, " "); replies++
      if (w[4] == waiting) hits++
      waiting = ""
    }
    / >first : (new|result|force)/ { waiting = "" }
    END { if (replies) printf "  ponder: %d of %d replies predicted (%.0f %%)\n", hits, replies, 100 * hits / replies }' "$1"
}

# From xboard's debug log (lines "MS >first : ..." to tarnvik, "MS <first : ..."
# from it, "second" for Fairy-Max): each engine's mean and longest time per
# move, from the command that started its turn to its move, and the least
# "time" xboard sent it before a move, with where in which game that came and
# how many moves the engine still made after it.
clockFigures() {
  [ -f "$1" ] || return 0
  clockFigure "$1" first tarnvik
  clockFigure "$1" second "$opponent"
}

clockFigure() {
  awk -v tag="$2" -v name="$3" '
    BEGIN { game = 1; to = " >" tag " ?: "; from = " <" tag " ?: " }
    $0 ~ to "result " { game++ }
    $0 ~ to "time " { clock = $NF + 0 }
    # Moves sent in force mode (a loaded game, a set-up) start no turn.
    $0 ~ to "force" { forced = 1 }
    $0 ~ to "go$" { forced = 0 }
    $0 ~ to "(usermove )?(go|[a-h][1-8][a-h][1-8][qrbn]?)$" && !thinking && !forced {
      start = $1; thinking = 1
      if (clock != "" && (least == "" || clock < least)) { least = clock; leastGame = game; leastMove = made[game] + 1 }
    }
    $0 ~ to "(new|force|result|quit)" { thinking = 0 }
    $0 ~ from "move " && thinking {
      total += $1 - start; count++; made[game]++
      if ($1 - start > longest) longest = $1 - start
      thinking = 0
    }
    END {
      if (count == 0) { printf "  clock: no %s moves in the debug log\n", name; exit }
      printf "  clock: %s %d moves, mean %.3f s per move, longest %.2f s\n", name, count, total / count / 1000, longest / 1000
      printf "  least time %s had left before a move: %.2f s, game %d, its move %d of %d\n",
             name, least / 100, leastGame, leastMove, made[leastGame]
    }' "$1"
}

for match in "${matches[@]}"; do
  # shellcheck disable=SC2086
  play $match
done
echo "games and logs in $out"
