#!/usr/bin/env python3
"""Writes a set of balanced opening positions for engine matches, one FEN a
line: each is reached from the start position by 6 to 10 random legal plies
(every legal move equally likely) and kept only when Stockfish, searching it to
a shallow depth, scores it within a margin of equality, the side to move is not
in check, and no earlier position has the same board, side, castling rights
and en passant square. Random plies give positions no engine has prepared for,
which is what a match between two builds of one engine needs: its own book
plays no part, and neither build has seen them.

Stockfish (Debian's package) does the rules as well: "go perft 1" lists the
legal moves of a position and "d" gives its FEN, so no move generator is
needed here. The same seed gives the same file.

usage: tools/make-openings.py [--count N] [--seed S] [--depth D] [--margin CP]
                              [--stockfish PATH] [OUTPUT]
       (defaults: 500 positions, seed 1, depth 10, 80 centipawns,
        tools/openings.fen)
"""
import argparse
import os
import random
import shutil
import subprocess
import sys


class Stockfish:
    def __init__(self, path):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, bufsize=1)
        self.send("uci")
        self.wait_for("uciok")
        # One thread and a small table: the same search, so the same file, every run.
        self.send("setoption name Threads value 1")
        self.send("setoption name Hash value 16")
        self.send("isready")
        self.wait_for("readyok")

    def send(self, line):
        self.process.stdin.write(line + "\n")

    def wait_for(self, first_word):
        lines = []
        while True:
            line = self.process.stdout.readline()
            if line == "":
                raise RuntimeError("stockfish ended")
            line = line.strip()
            lines.append(line)
            if line.split(" ", 1)[0] == first_word:
                return lines

    def legal_moves(self, moves):
        self.send("position startpos moves " + " ".join(moves))
        self.send("go perft 1")
        lines = self.wait_for("Nodes")
        return [line.split(":")[0] for line in lines if ":" in line and not line.startswith("Nodes")]

    def fen_and_check(self, moves):
        self.send("position startpos moves " + " ".join(moves))
        self.send("d")
        self.send("isready")
        lines = self.wait_for("readyok")
        fen = next(line[5:] for line in lines if line.startswith("Fen: "))
        checkers = next(line[9:].strip() for line in lines if line.startswith("Checkers:"))
        return fen, checkers != ""

    def score(self, fen, depth):
        """Centipawns for the side to move; None for a mate score."""
        self.send("ucinewgame")
        self.send("position fen " + fen)
        self.send(f"go depth {depth}")
        score = None
        for line in self.wait_for("bestmove"):
            words = line.split()
            if words[:1] == ["info"] and "score" in words:
                kind, value = words[words.index("score") + 1:words.index("score") + 3]
                score = int(value) if kind == "cp" else None
        return score

    def close(self):
        self.send("quit")
        self.process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--count", type=int, default=500)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--depth", type=int, default=10)
    parser.add_argument("--margin", type=int, default=80)
    parser.add_argument("--stockfish", default=shutil.which("stockfish") or "/usr/games/stockfish")
    parser.add_argument("output", nargs="?",
                        default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "openings.fen"))
    args = parser.parse_args()

    generator = random.Random(args.seed)
    engine = Stockfish(args.stockfish)
    kept, seen, tried = [], set(), 0
    while len(kept) < args.count:
        tried += 1
        plies = generator.randint(6, 10)
        moves = []
        for _ in range(plies):
            legal = engine.legal_moves(moves)
            if not legal:
                break
            moves.append(generator.choice(sorted(legal)))
        if len(moves) < plies:
            continue  # a mate or stalemate within the random plies
        fen, in_check = engine.fen_and_check(moves)
        key = " ".join(fen.split()[:4])
        if in_check or key in seen:
            continue
        seen.add(key)
        score = engine.score(fen, args.depth)
        if score is None or abs(score) > args.margin:
            continue
        kept.append(fen)
        if len(kept) % 50 == 0:
            print(f"{len(kept)} kept of {tried} tried", file=sys.stderr)
    engine.close()
    with open(args.output, "w") as out:
        out.write("\n".join(kept) + "\n")
    print(f"{len(kept)} positions of {tried} tried written to {args.output}", file=sys.stderr)


if __name__ == "__main__":
    main()
