#!/usr/bin/env python3
"""The match statistics of tools/sprt.py against figures worked out by hand."""
import io
import math
import os
import sys
import unittest
from contextlib import redirect_stdout

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import sprt  # noqa: E402


def closed_form_llr(wins, draws, losses, elo0, elo1):
    """The usual approximation N (s1 - s0) (2 s - s0 - s1) / (2 var), which the
    exact ratio meets closely once the games are many and the scores near 50 %."""
    games = wins + draws + losses
    score = (wins + draws / 2) / games
    variance = (wins + draws / 4) / games - score**2
    s0, s1 = sprt.score_of_elo(elo0), sprt.score_of_elo(elo1)
    return games * (s1 - s0) * (2 * score - s0 - s1) / (2 * variance)


class Elo(unittest.TestCase):
    def test_score_to_elo(self):
        # -400 log10(1/s - 1): 3:1 is 400 log10(3), 60 % is 400 log10(1.5).
        for score, elo in [(0.5, 0.0), (0.75, 190.848), (0.25, -190.848), (0.6, 70.437)]:
            self.assertAlmostEqual(sprt.elo_of_score(score), elo, places=2)
            self.assertAlmostEqual(sprt.score_of_elo(elo), score, places=5)

    def test_interval(self):
        # W = D = L = 100: score 0.5, variance per game 1/6, margin
        # 1.96 sqrt(1/1800) = 0.0462; Elo of 0.5462 is 32.2, of 0.4538 -32.2.
        elo, low, high = sprt.elo_interval(100, 100, 100)
        self.assertAlmostEqual(elo, 0.0, places=6)
        self.assertAlmostEqual(low, -32.2, places=1)
        self.assertAlmostEqual(high, 32.2, places=1)
        # All draws: no spread at all.
        self.assertEqual(sprt.elo_interval(0, 40, 0), (0.0, 0.0, 0.0))
        # 6 wins, 1 draw, 1 loss: variance (6 * 0.1875^2 + 0.3125^2 + 0.8125^2) / 8
        # = 0.1211, so 0.8125 +- 1.96 sqrt(0.1211 / 8) = 0.8125 +- 0.2411: the
        # interval passes a score of 1 and is open above; 0.5714 is Elo 49.9.
        elo, low, high = sprt.elo_interval(6, 1, 1)
        self.assertAlmostEqual(elo, 254.7, places=1)
        self.assertAlmostEqual(low, 49.9, places=1)
        self.assertTrue(math.isinf(high))


class Sprt(unittest.TestCase):
    def test_bounds(self):
        # Accept H1 at log((1 - beta) / alpha), H0 at log(beta / (1 - alpha)).
        lower, upper = sprt.bounds(alpha=0.05, beta=0.10)
        self.assertAlmostEqual(upper, math.log(18), places=9)
        self.assertAlmostEqual(lower, math.log(0.10 / 0.95), places=9)

    def test_ratio_meets_the_closed_form(self):
        # W = D = L = 100 by hand: s1 - s0 = 0.0071943 for [0, 5], so
        # -300 * 0.0071943^2 / (2 / 6) = -0.04659.
        cases = [
            ((100, 100, 100, 0, 5), -0.04659, 1e-4),
            ((1000, 2000, 950, 0, 5), None, 2e-3),
            ((300, 500, 310, 0, 5), None, 2e-3),
            ((420, 300, 380, -3, 1), None, 2e-3),
        ]
        for (w, d, l, e0, e1), by_hand, tolerance in cases:
            with self.subTest(w=w, d=d, l=l):
                exact = sprt.llr(w, d, l, e0, e1)
                self.assertAlmostEqual(exact, closed_form_llr(w, d, l, e0, e1), delta=tolerance)
                if by_hand is not None:
                    self.assertAlmostEqual(exact, by_hand, delta=tolerance)

    def test_verdicts(self):
        cases = [
            ((600, 300, 100), "H1"),
            ((100, 300, 600), "H0"),
            ((100, 100, 100), "continue"),
            ((0, 0, 0), "continue"),
            # No draw and no loss yet: finite, small, undecided.
            ((5, 0, 0), "continue"),
        ]
        for (w, d, l), expected in cases:
            with self.subTest(w=w, d=d, l=l):
                ratio = sprt.llr(w, d, l, 0, 5)
                self.assertTrue(math.isfinite(ratio))
                self.assertEqual(sprt.verdict(ratio), expected)

    def test_colours_of_the_question_mirror(self):
        # Swapping wins and losses and negating both hypotheses asks the same
        # question from the other side: the same ratio.
        self.assertAlmostEqual(sprt.llr(130, 210, 90, 0, 5), sprt.llr(90, 210, 130, 0, -5), places=9)

    def test_status_line_the_match_script_reads(self):
        out = io.StringIO()
        with redirect_stdout(out):
            self.assertEqual(sprt.main(["--status", "600", "300", "100", "0", "5"]), 0)
        word, ratio = out.getvalue().split()
        self.assertEqual(word, "H1")
        self.assertAlmostEqual(float(ratio), sprt.llr(600, 300, 100, 0, 5), places=3)


if __name__ == "__main__":
    unittest.main()
