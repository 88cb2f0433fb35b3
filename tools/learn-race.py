#!/usr/bin/env python3
"""Race two engines and tarnvik-learn on one learn file and count lost records.

usage: tools/learn-race.py BUILD_DIR [TRIALS] [SEED]

Each trial starts from a fresh folder holding the engine, the tool and an
empty learn file. Two engines (each in a network namespace of its own, as in
containers, so both will write) search positions of their own and are told to
quit at random moments, now and then killed instead; the tool merges a file
of one more position into the learn file at a random moment among them. A
writer that reports success promises its records: an engine that exits 0
(in the learn file, or in the file its message names), the tool that exits 0.
A record so promised and missing at the end is lost. Not run by CI: it takes
a minute or two.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

CONFIG = 'hash size=32\nbook move="never"\n'


def position(n):
    """A position of its own for every number: kings and a white rook."""
    rook_files = "abcdfgh"
    board = [["." for _ in range(8)] for _ in range(8)]
    board[7][4] = "k"
    board[0][n % 8] = "K"
    board[1 + (n // 56) % 5]["abcdefgh".index(rook_files[(n // 8) % 7])] = "R"
    rows = []
    for rank in range(7, -1, -1):
        row, empty = "", 0
        for square in board[rank]:
            if square == ".":
                empty += 1
                continue
            row += (str(empty) if empty else "") + square
            empty = 0
        rows.append(row + (str(empty) if empty else ""))
    return "/".join(rows) + " w - - 0 1"


def text_of(fen):
    """The position's text as the learn file holds it (no castling, no en passant)."""
    return " ".join(fen.split()[:2])


def positions_in(tool, path):
    if not os.path.isfile(path):
        return set()
    out = subprocess.run([tool, "show", path], capture_output=True, text=True).stdout
    return {line.split("  ")[0] for line in out.splitlines() if line}


def isolated(program):
    return ["unshare", "-n", program]


def make_folder(build):
    folder = tempfile.mkdtemp(prefix="tarnvik_race_")
    for name in ("tarnvik", "tarnvik-learn"):
        shutil.copy(os.path.join(build, name), folder)
    with open(os.path.join(folder, "tarnvik.cfg"), "w") as f:
        f.write(CONFIG)
    open(os.path.join(folder, "tarnvik.lrn"), "wb").close()
    return folder


def make_extra(build, n, path):
    """A learn file holding the one position n, made by an engine's search."""
    folder = make_folder(build)
    script = "xboard\nprotover 2\nnopost\nst 0.02\nsetboard %s\ngo\nquit\n" % position(n)
    subprocess.run(isolated(os.path.join(folder, "tarnvik")), input=script, cwd=folder,
                   capture_output=True, text=True, check=True)
    shutil.copy(os.path.join(folder, "tarnvik.lrn"), path)
    shutil.rmtree(folder)


def start_engine(folder, tag):
    err = open(os.path.join(folder, tag + ".err"), "w")
    process = subprocess.Popen(isolated("./tarnvik"), cwd=folder, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=err, text=True, bufsize=1)
    process.stdin.write("xboard\nprotover 2\nnopost\nst 0.03\n")
    return process


def search(process, fen):
    process.stdin.write("setboard %s\ngo\n" % fen)
    process.stdin.flush()
    for line in process.stdout:
        if line.startswith("move "):
            return True
    return False


def trial(build, number, rng, extras, counts):
    folder = make_folder(build)
    tool = os.path.join(folder, "tarnvik-learn")
    base = (number * 8) % 150  # below the extras' positions
    promised = []  # (texts, where else they may be: a file named by the writer or None)
    engines = []
    for e in range(2):
        process = start_engine(folder, "engine%d" % e)
        searched = []
        for k in range(rng.randint(1, 3)):
            fen = position(base + e * 3 + k)
            if search(process, fen):
                searched.append(text_of(fen))
        engines.append((process, searched, "engine%d" % e))
        counts["searched"] += len(searched)

    extra_number = rng.choice(sorted(extras))
    extra_path = os.path.join(folder, "extra.lrn")
    shutil.copy(extras[extra_number], extra_path)
    # The three writers act in a random order, at random moments.
    actions = [("engine", 0), ("engine", 1), ("tool", None)]
    rng.shuffle(actions)
    tool_process = None
    killed = set()
    for kind, index in actions:
        time.sleep(rng.uniform(0, 0.03))
        if kind == "tool":
            tool_process = subprocess.Popen([tool, "merge", "tarnvik.lrn", "tarnvik.lrn", "extra.lrn"],
                                            cwd=folder, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.PIPE, text=True)
        elif rng.random() < 0.1:
            engines[index][0].kill()
            killed.add(index)
        else:
            engines[index][0].stdin.write("quit\n")
            engines[index][0].stdin.flush()

    for index, (process, searched, tag) in enumerate(engines):
        process.wait(timeout=60)
        with open(os.path.join(folder, tag + ".err")) as f:
            messages = f.read()
        if index in killed:
            counts["killed"] += 1
            continue
        if process.returncode != 0:
            counts["failed"] += 1
            continue
        named = None
        if "written as " in messages:
            named = messages.split("written as ", 1)[1].split("\n", 1)[0]
            counts["kept beside"] += 1
        elif "not written" in messages:
            counts["refused with a message"] += 1
            continue
        promised.append((searched, named))
    tool_err = tool_process.communicate(timeout=60)[1]
    if tool_process.returncode == 0:
        promised.append(([text_of(position(extra_number))], None))
        counts["tool merged"] += 1
    else:
        counts["tool refused"] += 1
        if "tarnvik-learn: " not in tool_err:
            counts["failed"] += 1

    final = positions_in(tool, os.path.join(folder, "tarnvik.lrn"))
    for texts, named in promised:
        beside = positions_in(tool, named) if named else set()
        for text in texts:
            counts["promised"] += 1
            if text not in final and text not in beside:
                counts["lost"] += 1
                print("trial %d: %s lost" % (number, text), file=sys.stderr)
    shutil.rmtree(folder)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = sys.argv[1]
    trials = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    work = tempfile.mkdtemp(prefix="tarnvik_race_extras_")
    extras = {}
    for n in range(1000, 1010):
        extras[n] = os.path.join(work, "extra%d.lrn" % n)
        make_extra(build, n, extras[n])
    counts = dict.fromkeys(["searched", "promised", "lost", "killed", "kept beside", "refused with a message",
                            "tool merged", "tool refused", "failed"], 0)
    for number in range(trials):
        trial(build, number, rng, extras, counts)
    shutil.rmtree(work)
    print("%d trials: %s" % (trials, ", ".join("%s %d" % item for item in counts.items())))
    sys.exit(1 if counts["lost"] or counts["failed"] else 0)


if __name__ == "__main__":
    main()
