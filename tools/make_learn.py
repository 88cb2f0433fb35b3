#!/usr/bin/env python3
"""Writes a large synthetic learn file, for measuring tarnvik-learn on files the
size of a year of heavy use.

Record i holds a made-up but well-formed position text: a middle-game board
whose four middle ranks are picked by the digits of i in base 64, so every
record id gives a different position and the same id always gives the same
position, with the same key. Two files written with overlapping id ranges
therefore share positions, which is what merge has to resolve. Depths and
scores depend on the seed, so the shared positions differ in what was learnt.
About one record in a hundred is a book position.

Usage: tools/make_learn.py OUT [--records N] [--first ID] [--seed S]
"""

import argparse
import hashlib
import struct

RANKS = [
    "8", "4P3", "3P4", "2N5", "5N2", "2B5", "5B2", "4p3", "3p4", "2n5", "5n2", "2b5",
    "5b2", "1P6", "6P1", "P7", "7P", "1p6", "6p1", "p7", "7p", "2P5", "5P2", "2p5",
    "5p2", "3Q4", "3q4", "R7", "7r", "2PP4", "4pp2", "1N4n1", "1B4b1", "2P2p2", "3Pp3",
    "3pP3", "2N2n2", "2B2b2", "PP6", "6pp", "1n6", "6N1", "3R4", "4r3", "1Q6", "6q1",
    "2NP4", "4pn2", "1PB5", "5bp1", "N7", "7n", "B7", "7b", "3N4", "4n3", "3B4", "4b3",
    "1P1P4", "4p1p1", "2R5", "5r2", "P6p", "p6P",
]
assert len(RANKS) == 64


def position(i):
    middle = []
    for _ in range(4):
        middle.append(RANKS[i % 64])
        i //= 64
    side = "w" if i % 2 == 0 else "b"
    return "r1bqk2r/pp3ppp/" + "/".join(middle) + "/PP3PPP/R1BQK2R " + side + " QKqk", side


def record(i, seed):
    text, side = position(i)
    data = text.encode()
    key = struct.unpack("<Q", hashlib.blake2b(data, digest_size=8).digest())[0]
    mix = (i * 2654435761 + seed * 40503) & 0xFFFFFFFF
    book = 1 if i % 100 == 0 else 0
    depth = 0 if book and mix % 3 else 1 + mix % 20
    score = (mix % 4001) - 2000
    head = struct.pack("<QQiHhbbbB", key, 0, score, 16 if book else 0, 32 + len(data),
                       1 if side == "b" else 0, depth, book, sum(data) & 0xFF)
    return head + data + b"\0\0\0\0"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("out")
    parser.add_argument("--records", type=int, default=1000000)
    parser.add_argument("--first", type=int, default=0)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    if args.first < 0 or args.first + args.records > 2 * 64 ** 4:
        parser.error("ids must lie in 0 .. %d" % (2 * 64 ** 4))
    with open(args.out, "wb") as out:
        out.write(b"".join(record(i, args.seed) for i in range(args.first, args.first + args.records)))


if __name__ == "__main__":
    main()
