#!/usr/bin/env bash
# Plays tarnvik against Fairy-Max (or another opponent) inside the real xboard
# GUI (its own match mode, no window: a virtual X display) at one or more time
# controls, saves the games and xboard's debug log, and summarises each match:
# the score and its Elo difference, the longest game, every incident (illegal
# moves, protocol errors, crashes, hangs and time losses), and both engines'
# mean and longest time per move and the least time each had left. It also
# runs engine testers' strength tests: node-limited games against an earlier
# build from a set of openings, several at once, stopped by an SPRT.
# A match of more than 40 games lists its games in NAME.games beside its PGN,
# and every match ends with its time and games a minute.
# Not part of the tests; it installs Debian packages when they are missing.
#
# usage: tools/xboard-match.sh [-n GAMES] [-o DIR] [-uci] [-ponder] [-threads N] [-hash MB] [-noadjudicate]
#                              [-fen FILE] [-pgn FILE] [-variant NAME] [-stockfish ELO]
#                              [-opponent NAME] [-baseline DIR] [-first-options LIST] [-second-options LIST]
#                              [-openings FILE] [-concurrency K] [-sprt ELO0 ELO1] [-nodes N]
#                              [MATCH...] [ENGINE]
#   MATCH  one of the named controls, each played as its own match:
#            sudden     the whole game in 1 minute (xboard sends "level 0 1 0"), 20 games
#            increment  2 minutes + 1 second per move ("level 0 2 1"), 10 games
#            moves      40 moves in 1 minute ("level 40 1 0"), 10 games
#            fixed      2 seconds per move ("st 2"), 10 games
#          or MPS/MINUTES[:SECONDS]+INC (e.g. 0/5+3, 40/2+0, 0/0:15+0) or
#          st:SECONDS for another control (10 games), or -nodes N (below);
#          default: the four above
#   -n     games of every match given after it, and of those before it that no
#          -n preceded (overrides the defaults)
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
#          otherwise), phalanx (an xboard engine with its own book), or
#          tarnvik: a second copy of the engine under test, in the same
#          protocol, named "opponent" in the games (self-play)
#   -first-options / -second-options LIST  option settings for tarnvik / the
#          opponent, as xboard's -firstOptions / -secondOptions take them:
#          NAME=VALUE,NAME=VALUE (a check is 1 or 0), e.g. a calibration run:
#          -opponent stockfish -first-options "UCI_LimitStrength=1,UCI_Elo=1700"
#          -second-options "UCI_LimitStrength=1,UCI_Elo=1700"
#   ENGINE the engine executable (default: build/tarnvik, with -uci build/tarnvik-uci)
# Strength tests:
#   -baseline DIR  the opponent is another build of tarnvik, in the same
#          protocol, named "baseline" in the games: DIR holds its programs and
#          data files (tools/build-commit.sh COMMIT DIR builds a commit there),
#          or DIR is the program itself with its data files beside it
#   -nodes N  a match (its own, beside any MATCH) in which every move of both
#          engines is searched for about N nodes: "st 1" with "nps N" (xboard's
#          -firstNPS/-secondNPS), 10 games; xboard counts the engines' time from
#          the nodes they report and no engine loses on time (-autoCallFlag is
#          off; xboard gives the clock back to 1 s every move and charges it the
#          nodes of the engine's last thinking line). An engine that does not
#          announce "nps" (a tarnvik older than it) plays 1 s a move by the wall
#          clock; the summary names it. With -uci, polyglot takes "nps" itself
#          and hands tarnvik-uci "go nodes N" for every move
#   -openings FILE  the games start from the positions of FILE (one FEN a line,
#          tools/make-openings.py writes them) in its order, each played twice
#          with the colours reversed; the file starts over when games remain
#   -concurrency K  K games at once (default 1; at most one per core, as the
#          engines think on one thread each): K xboards, each playing whole
#          pairs of games (with openings: its own share of them), their games
#          and results combined
#   -sprt ELO0 ELO1  the sequential probability ratio test of Elo <= ELO0 (H0)
#          against Elo >= ELO1 (H1), alpha = beta = 0.05: the match stops as
#          soon as the log-likelihood ratio reaches log(19) (H1 accepted) or
#          -log(19) (H0 accepted), or at its game limit (-n, without it 2000
#          games); the games in progress then are dropped. The ratio is the
#          generalised SPRT's on the trinomial win/draw/loss model in logistic
#          Elo, computed exactly, not by the normal approximation (tools/sprt.py);
#          the summary adds W/D/L, Elo with its 95 % error, the LLR with its
#          bounds and the verdict (H1 accepted, H0 accepted or inconclusive)
#   With -baseline, -openings or -sprt the games start from tools/openings.fen
#   unless -openings, -fen, -pgn or -variant sets their start; both tarnvik
#   builds play without their own book and write no learn file ('book move'
#   and 'learn file write' in their configuration copies), and every engine is
#   started afresh for each game, so that no game depends on the ones before.
#   A run against the build before a change, e.g.:
#     tools/build-commit.sh HEAD~1 /tmp/base
#     tools/xboard-match.sh -baseline /tmp/base -nodes 20000 -concurrency 2 -sprt 0 5 -n 2000
set -euo pipefail

out="" matches=() uci=0 engine="" ponder=-xponder threads="" startOptions=() startSet=0
opponent=Fairy-Max opponentFlags=(-scp fairymax) selfPlay=0 firstOptions="" secondOptions=""
baseline="" openings="" concurrency=1 sprt=()
root=$(cd "$(dirname "$0")/.." && pwd)
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
# A match's games are "dN" (N by default) until an -n fills them in.
match() { matches+=("$1 ${games:-d$2} ${*:3}"); }
while [ $# -gt 0 ]; do
  case "$1" in
    -n)
      games=$2
      for i in "${!matches[@]}"; do
        read -r name count rest <<<"${matches[$i]}"
        [ "${count#d}" = "$count" ] || matches[i]="$name $games $rest"
      done
      shift 2 ;;
    -o) out=$2; shift 2 ;;
    -uci) uci=1; shift ;;
    -ponder) ponder=-ponder; shift ;;
    -threads) threads=$2; shift 2 ;;
    -hash) startOptions+=(-defaultHashSize "$2"); shift 2 ;;
    -noadjudicate) startOptions+=(-adjudicateLossThreshold 0 -ruleMoves 0); shift ;;
    -fen) startOptions+=(-loadPositionFile "$(absolute "$2")") startSet=1; shift 2 ;;
    -pgn) startOptions+=(-loadGameFile "$(absolute "$2")") startSet=1; shift 2 ;;
    -variant) startOptions+=(-variant "$2") startSet=1; shift 2 ;;
    -stockfish)
      opponent=Stockfish
      opponentFlags=(-scp stockfish -sUCI) secondOptions="UCI_LimitStrength=1,UCI_Elo=$2"; shift 2 ;;
    -opponent)
      case "$2" in
        fairymax) opponent=Fairy-Max opponentFlags=(-scp fairymax) selfPlay=0 ;;
        stockfish) opponent=Stockfish opponentFlags=(-scp stockfish -sUCI) selfPlay=0 ;;
        phalanx) opponent=Phalanx opponentFlags=(-scp phalanx) selfPlay=0 ;;
        tarnvik) opponent=opponent selfPlay=1 ;;
        *) echo "unknown opponent $2 (fairymax, stockfish, phalanx or tarnvik)" >&2; exit 1 ;;
      esac
      baseline=""
      shift 2 ;;
    -baseline) baseline=$2 opponent=baseline selfPlay=0; shift 2 ;;
    -first-options) firstOptions=$2; shift 2 ;;
    -second-options) secondOptions=$2; shift 2 ;;
    -openings) openings=$(absolute "$2"); shift 2 ;;
    -concurrency) concurrency=$2; shift 2 ;;
    -sprt) sprt=("$2" "$3"); shift 3 ;;
    -nodes)
      # xboard's clock follows the nodes the engines report, which overshoot
      # a little: with flag fall off no engine loses on time for that.
      match "nodes-$2" 10 -st 0:01 -firstNPS "$2" -secondNPS "$2" -showThinking true -autoCallFlag false
      shift 2 ;;
    -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { print }' "$0"; exit 0 ;;
    sudden) match sudden 20 -tc 1 -inc 0; shift ;;
    increment) match increment 10 -tc 2 -inc 1; shift ;;
    moves) match moves 10 -mps 40 -tc 1 -inc -1; shift ;;
    fixed) match fixed 10 -st 0:02; shift ;;
    */*+*)
      mps=${1%%/*} rest=${1#*/}; minutes=${rest%+*} inc=${rest##*+}
      options="-tc $minutes -inc $inc"
      # xboard's classical mode: moves per period and no increment.
      if [ "$mps" -gt 0 ] && [ "$inc" = 0 ]; then options="-mps $mps -tc $minutes -inc -1"; fi
      # shellcheck disable=SC2086
      match "tc-$mps-${minutes/:/.}-$inc" 10 $options; shift ;;
    st:*)
      s=${1#st:}
      match "st-$s" 10 -st "$((s / 60)):$(printf %02d $((s % 60)))"; shift ;;
    *) engine=$1; shift ;;
  esac
done
[ ${#matches[@]} -gt 0 ] || matches=("sudden d20 -tc 1 -inc 0" "increment d10 -tc 2 -inc 1"
                                     "moves d10 -mps 40 -tc 1 -inc -1" "fixed d10 -st 0:02")
# What no -n filled in: the control's default, or the SPRT's game limit.
for i in "${!matches[@]}"; do
  read -r name count rest <<<"${matches[$i]}"
  if [ "${count#d}" != "$count" ]; then
    count=${count#d}
    [ ${#sprt[@]} -eq 0 ] || count=2000
    matches[i]="$name $count $rest"
  fi
done
[[ "$concurrency" =~ ^[1-9][0-9]*$ ]] || { echo "-concurrency takes a number from 1" >&2; exit 1; }

# A strength test: the games start from the openings, with neither own book
# nor learning, so that the builds alone make the difference.
strength=0
[ -z "$baseline" ] && [ -z "$openings" ] && [ ${#sprt[@]} -eq 0 ] || strength=1
if [ "$strength" -eq 1 ] && [ -z "$openings" ] && [ "$startSet" -eq 0 ]; then
  openings="$root/tools/openings.fen"
fi
[ -z "$openings" ] || [ -s "$openings" ] || { echo "no openings in $openings" >&2; exit 1; }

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
[ "$opponent" != Phalanx ] || [ -x /usr/games/phalanx ] || command -v phalanx >/dev/null 2>&1 || need+=(phalanx)
[ "$uci" -eq 0 ] && [ "$opponent" != Stockfish ] || [ -x /usr/games/polyglot ] || command -v polyglot >/dev/null 2>&1 || need+=(polyglot)
[ ${#sprt[@]} -eq 0 ] || command -v python3 >/dev/null 2>&1 || need+=(python3)
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${need[@]}"
fi
export PATH="$PATH:/usr/games"

engine=$(absolute "$engine")
[ -x "$engine" ] || { echo "no engine at $engine (build it first)" >&2; exit 1; }
if [ -n "$baseline" ]; then
  [ ! -d "$baseline" ] || baseline="$baseline/$program"
  baseline=$(absolute "$baseline")
  [ -x "$baseline" ] || { echo "no baseline engine at $baseline (tools/build-commit.sh builds one)" >&2; exit 1; }
fi
[ -n "$out" ] || out=$(mktemp -d /tmp/tarnvik-match-XXXXXX)
mkdir -p "$out"
out=$(cd "$out" && pwd)

# An engine runs from a copy of its directory, so what it learns during the
# match stays out of the build; it is given by full path to find its files.
# The copy's configuration takes the settings of the match: a later line of a
# key overrides an earlier one.
engineCopy() {
  local from=$1 to=$2
  mkdir -p "$to"
  cp "$from" "$to/$program"
  for data in tarnvik.cfg tarnvik.bk; do
    if [ -f "$(dirname "$from")/$data" ]; then cp "$(dirname "$from")/$data" "$to/"; fi
  done
  rm -f "$to/tarnvik.lrn"
  [ -z "$threads" ] || echo "threads=$threads" >>"$to/tarnvik.cfg"
  if [ "$strength" -eq 1 ]; then
    printf '%s\n' 'book move="off"' 'learn file write="disable"' >>"$to/tarnvik.cfg"
  fi
}
engineCopy "$engine" "$out/engine"
[ -z "$baseline" ] || engineCopy "$baseline" "$out/baseline"
optionFlags=()
[ -z "$firstOptions" ] || optionFlags+=(-firstOptions "$firstOptions")
[ -z "$secondOptions" ] || optionFlags+=(-secondOptions "$secondOptions")
coreFlags=()
[ -z "$threads" ] || coreFlags=(-smpCores "$threads")
# A strength test starts every engine afresh for each game, and the next game
# follows at once: both engines answer ping, so no late move can stray into it.
testFlags=()
[ "$strength" -eq 0 ] || testFlags=(-reuseFirst false -reuseSecond false -matchPause 200)

# The engines of xboard number I (from 1): with several at once each has its
# own copies, so that no two games share a folder.
engineFlags() {
  local i=$1 dir="$out/engine"
  if [ "$concurrency" -gt 1 ]; then
    dir="$out/engine-$i"
    rm -rf "$dir" && cp -r "$out/engine" "$dir"
  fi
  enginePrograms=("${uciFlags[@]}" -fcp "$dir/$program" -fd "$dir")
  if [ "$selfPlay" -eq 1 ]; then
    # Self-play: a second copy of the engine under test from the same folder.
    enginePrograms+=(-scp "$dir/$program" -sd "$dir" -sn opponent)
    [ "$uci" -eq 0 ] || enginePrograms+=(-sUCI)
  elif [ -n "$baseline" ]; then
    local base="$out/baseline"
    if [ "$concurrency" -gt 1 ]; then
      base="$out/baseline-$i"
      rm -rf "$base" && cp -r "$out/baseline" "$base"
    fi
    enginePrograms+=(-scp "$base/$program" -sd "$base" -sn baseline)
    [ "$uci" -eq 0 ] || enginePrograms+=(-sUCI)
  else
    enginePrograms+=("${opponentFlags[@]}")
  fi
}

# The games of PGN files (one per argument) whose move text has its result, as
# "wins draws losses games" from tarnvik's side; a game that xboard saved
# unfinished ("*") counts among the games only.
tally() {
  local files=()
  for file in "$@"; do [ ! -f "$file" ] || files+=("$file"); done
  [ ${#files[@]} -gt 0 ] || { echo 0 0 0 0; return; }
  awk 'BEGIN { RS = "" }
    /^\[/ { white = ($0 ~ /\[White "[^"]*[Tt]arnvik/); next }
    {
      result = $0; gsub(/[ \n]+$/, "", result); sub(/.*[ \n]/, "", result)
      if (result !~ /^(1-0|0-1|1\/2-1\/2|\*)$/) next
      n++
      if (result == "1/2-1/2") d++
      else if ((result == "1-0" && white) || (result == "0-1" && !white)) w++
      else if (result != "*") l++
    }
    END { print w + 0, d + 0, l + 0, n + 0 }' "${files[@]}"
}

# The first N finished games of a PGN file (all with N below 0), each as its
# tag section and move text.
firstGames() {
  [ -f "$1" ] || return 0
  awk -v keep="$2" 'BEGIN { RS = "" }
    /^\[/ { tags = $0; next }
    {
      result = $0; gsub(/[ \n]+$/, "", result); sub(/.*[ \n]/, "", result)
      if (result !~ /^(1-0|0-1|1\/2-1\/2|\*)$/) next
      if (keep >= 0 && n >= keep) exit
      n++
      printf "%s\n\n%s\n\n", tags, $0
    }' "$1"
}

# One match: name, games, then xboard's time options. Each xboard runs in its
# own process group, so that it, its display and the engines can be ended
# together when it lingers after its games or hangs. A game may take at most
# the time of both clocks over 200 moves, however the control is given. With
# openings, each pair of games has an opening of its own; the pairs are dealt
# to the xboards in turn, so that every share has the openings' mix.
play() {
  local name=$1 games=$2; shift 2
  local instances=$concurrency pairs=0 i
  nodeMatch=0
  case " $* " in *" -firstNPS "*) nodeMatch=1 ;; esac
  # Every xboard plays whole pairs, each game of a pair with tarnvik on the
  # other side, so that the colours stay even (an odd game goes to the first).
  [ -z "$openings" ] || games=$(((games + 1) / 2 * 2))
  pairs=$((games / 2))
  [ "$instances" -le "$pairs" ] || instances=$((pairs > 0 ? pairs : 1))
  local at=""
  [ "$instances" -eq 1 ] || at=", $instances at once"
  echo "=== $name: $games games$at, xboard $*"
  [ -z "$openings" ] || echo "    from the openings of $openings, each played twice with the colours reversed"
  local started=$SECONDS tags=() pids=() finishedAt=() kept=()
  local lines=()
  [ -z "$openings" ] || mapfile -t lines < <(grep -v '^[[:space:]]*$' "$openings")
  local limit=0
  for i in $(seq 1 "$instances"); do
    local tag=$name mine positionFlags=()
    [ "$instances" -eq 1 ] || tag="$name-$i"
    if [ -n "$openings" ]; then
      : >"$out/$tag.fen"
      for ((j = i - 1; j < pairs; j += instances)); do
        echo "${lines[j % ${#lines[@]}]}" >>"$out/$tag.fen"
      done
      mine=$((2 * $(wc -l <"$out/$tag.fen")))
      positionFlags=(-loadPositionFile "$out/$tag.fen" -loadPositionIndex -2)
    else
      mine=$((2 * (pairs / instances + (i <= pairs % instances ? 1 : 0)) + (i == 1 ? games % 2 : 0)))
    fi
    [ "$limit" -ge $((mine * 2 * 200 * 3 + 120)) ] || limit=$((mine * 2 * 200 * 3 + 120))
    engineFlags "$i"
    rm -f "$out/$tag.pgn" "$out/$tag.debug"
    # Display numbers of their own: xboards started together would race for one.
    # No sounds: a player for each game end only fills the log with its complaints.
    (cd "$out" && exec setsid xvfb-run -a -n $((100 + 10 * i)) xboard -noGUI "$ponder" -autoCallFlag true \
        -soundProgram true \
        -matchGames "$mine" "${coreFlags[@]}" "${enginePrograms[@]}" "${optionFlags[@]}" \
        "${startOptions[@]}" "${testFlags[@]}" "${positionFlags[@]}" \
        "$@" -saveGameFile "$out/$tag.pgn" \
        -debug -nameOfDebugFile "$out/$tag.debug" >"$out/$tag.log" 2>&1) &
    tags[i]=$tag pids[i]=$! finishedAt[i]=-1 kept[i]=-1
  done

  local waited=0 shown=0 alive verdict="" counts finished=() w d l n wi di li ni
  while :; do
    alive=0
    for i in "${!pids[@]}"; do
      kill -0 "${pids[i]}" 2>/dev/null || continue
      # The score is shown; give xboard a moment to end on its own.
      if [ "${finishedAt[i]}" -lt 0 ] && grep -q 'final score' "$out/${tags[i]}.log" 2>/dev/null; then
        finishedAt[i]=$waited
      fi
      if [ "${finishedAt[i]}" -ge 0 ] && [ $((waited - finishedAt[i])) -ge 5 ]; then
        kill -TERM -- "-${pids[i]}" 2>/dev/null || true
      else
        alive=1
      fi
    done
    [ "$alive" -eq 1 ] || break
    # One reading of every xboard's games, for the score and for what a decision keeps.
    w=0 d=0 l=0 n=0
    for i in "${!pids[@]}"; do
      read -r wi di li ni <<<"$(tally "$out/${tags[i]}.pgn")"
      w=$((w + wi)) d=$((d + di)) l=$((l + li)) n=$((n + ni)) finished[i]=$ni
    done
    if [ "$((n / 10))" -gt "$((shown / 10))" ] && { [ "$strength" -eq 1 ] || [ "$instances" -gt 1 ]; }; then
      shown=$n
      local progress="  $n games: tarnvik +$w -$l =$d"
      [ ${#sprt[@]} -eq 0 ] || progress="$progress, LLR $(python3 "$root/tools/sprt.py" --status "$w" "$d" "$l" "${sprt[@]}" | cut -d' ' -f2)"
      echo "$progress ($((SECONDS - started)) s)"
    fi
    if [ ${#sprt[@]} -gt 0 ] && [ "$n" -gt 0 ]; then
      verdict=$(python3 "$root/tools/sprt.py" --status "$w" "$d" "$l" "${sprt[@]}" | cut -d' ' -f1)
      if [ "$verdict" != continue ]; then
        # Decided: the games under way are dropped, whatever xboard saves of them.
        for i in "${!pids[@]}"; do kept[i]=${finished[i]}; done
        echo "  SPRT decided ($verdict) after $n games: the games under way are dropped"
        break
      fi
    fi
    if [ "$waited" -ge "$limit" ]; then
      echo "HANG: the match did not finish within ${limit}s"
      break
    fi
    sleep 2
    waited=$((waited + 2))
  done
  for i in "${!pids[@]}"; do kill -TERM -- "-${pids[i]}" 2>/dev/null || true; done
  for i in "${!pids[@]}"; do wait "${pids[i]}" 2>/dev/null || true; done
  local seconds=$((SECONDS - started))

  # The games of all xboards in one file, in their order; the debug logs are
  # read one after another, numbering the games on from the last file's.
  matchLogs=() matchDebugs=() matchStarts=()
  local first=1 combined
  for i in "${!pids[@]}"; do
    matchLogs+=("$out/${tags[i]}.log")
    matchDebugs+=("$out/${tags[i]}.debug")
    matchStarts+=("$first")
    counts=$(tally "$out/${tags[i]}.pgn")
    [ "${kept[i]}" -lt 0 ] || [ "${kept[i]}" -gt "${counts##* }" ] || counts=${kept[i]}
    first=$((first + ${counts##* }))
  done
  if [ "$instances" -gt 1 ] || [ "${kept[1]}" -ge 0 ]; then
    combined=$(mktemp)
    for i in "${!pids[@]}"; do firstGames "$out/${tags[i]}.pgn" "${kept[i]}" >>"$combined"; done
    mv "$combined" "$out/$name.pgn"
  fi
  summarise "$name"
  if [ ${#sprt[@]} -gt 0 ]; then
    read -r w d l n <<<"$(tally "$out/$name.pgn")"
    python3 "$root/tools/sprt.py" "$w" "$d" "$l" "${sprt[@]}" | sed 's/^/  /'
  fi
  [ "$seconds" -gt 0 ] || seconds=1
  read -r w d l n <<<"$(tally "$out/$name.pgn")"
  awk -v n="$n" -v s="$seconds" 'BEGIN { printf "  time: %dm%02ds, %.1f games a minute\n", s / 60, s % 60, n * 60 / s }'
}

# One line per game (tarnvik's colour, result, how it ended, its moves), the
# score from tarnvik's side, and the incidents: every game end that is neither
# a mate, a draw by the rules, a resignation nor a loss on time by the
# opponent, and the complaints xboard logged.
summarise() {
  local pgn="$out/$1.pgn"
  [ -f "$pgn" ] || { echo "no games saved (${matchLogs[*]})"; return; }
  # A long match lists its games in a file of their own.
  awk -v opponent="$opponent" -v listing="$out/$1.games" '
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
      list = list sprintf("  game %2d  tarnvik %s  %-7s %3d moves  %s\n", n, colour, result, moves, end)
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
      if (n <= 40) printf "%s", list
      else { printf "%s", list >listing; printf "  the %d games, one a line: %s\n", n, listing }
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
  # Ending xboard's display with it makes it say "Fatal IO error N (...) on X server".
  cat "${matchLogs[@]}" 2>/dev/null | grep -i -E 'illegal|error|not respond|stall' |
    grep -v -E 'ALSA|aplay|Fatal IO error .* on X server' | sed 's/^/  log: /' || true
  local debugs=()
  for file in "${matchDebugs[@]}"; do [ ! -f "$file" ] || debugs+=("$file"); done
  [ ${#debugs[@]} -gt 0 ] || return 0
  clockFigure first tarnvik "${debugs[@]}"
  clockFigure second "$opponent" "${debugs[@]}"
  # Through the adapter the lines arrive in SAN: the rate is counted for tarnvik only.
  [ "$ponder" = -xponder ] || [ "$uci" -eq 1 ] || ponderHits "${debugs[@]}"
  # A node-limited match: an engine that never announced "nps" searched by the wall clock.
  if [ "$nodeMatch" -eq 1 ]; then
    grep -q -E ' <first ?: .*nps=1' "${debugs[@]}" || echo "  note: tarnvik did not announce nps: it searched by the wall clock"
    grep -q -E ' <second ?: .*nps=1' "${debugs[@]}" || echo "  note: $opponent did not announce nps: it searched by the wall clock"
  fi
}

# Pondering: how often the opponent played the reply tarnvik expected, the
# second move of its last line before its move (from xboard's debug log).
ponderHits() {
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
    END { if (replies) printf "  ponder: %d of %d replies predicted (%.0f %%)\n", hits, replies, 100 * hits / replies }' "$@"
}

# From xboard's debug logs (lines "MS >first : ..." to tarnvik, "MS <first : ..."
# from it, "second" for the opponent): each engine's mean and longest time per
# move, from the command that started its turn to its move, and the least
# "time" xboard sent it before a move, with where in which game that came and
# how many moves the engine still made after it. The logs of several xboards
# are read in turn, each numbering its games from its first one's number in
# the match's PGN (matchStarts).
clockFigure() {
  local tag=$1 name=$2; shift 2
  awk -v tag="$tag" -v name="$name" -v starts="${matchStarts[*]}" '
    BEGIN { to = " >" tag " ?: "; from = " <" tag " ?: "; split(starts, firstGame, " ") }
    FNR == 1 { file++; game = file in firstGame ? firstGame[file] : game + 1; clock = ""; thinking = 0; forced = 0 }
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
    }' "$@"
}

for match in "${matches[@]}"; do
  # shellcheck disable=SC2086
  play $match
done
echo "games and logs in $out"
