#!/usr/bin/env python3
"""Match statistics for tools/xboard-match.sh: the Elo difference a score
stands for, with its 95 % error bar, and the sequential probability ratio test
(SPRT) that decides between two Elo hypotheses as the games come in.

The model is the trinomial one on single game results (win, draw, loss) in
logistic Elo (the score s of an Elo difference e is 1 / (1 + 10^(-e / 400))).
The log-likelihood ratio is the generalised SPRT's: for each hypothesis the
trinomial distribution of greatest likelihood whose expected score is that
hypothesis' score, and LLR = sum over the outcomes of count * log(q1 / q0).
Game pairs on the same opening are counted as single games; pairing lowers the
true variance, so this errs on the side of more games, not of wrong verdicts.

usage: sprt.py W D L [ELO0 ELO1 [ALPHA BETA]]   prints the summary
       sprt.py --status W D L ELO0 ELO1 [ALPHA BETA]
                 prints one line "VERDICT LLR": H1, H0 or continue
"""
import math
import sys

# The score each outcome is worth: loss, draw, win.
OUTCOME_SCORES = (0.0, 0.5, 1.0)
# Stands in for an outcome that has not occurred yet, so that a few games with
# no draw or no loss do not make a probability zero and a logarithm infinite.
EMPTY_COUNT = 1e-3


def score_of_elo(elo):
    return 1.0 / (1.0 + 10.0 ** (-elo / 400.0))


def elo_of_score(score):
    if score <= 0.0:
        return -math.inf
    if score >= 1.0:
        return math.inf
    return -400.0 * math.log10(1.0 / score - 1.0) + 0.0  # no "-0.0" for an even score


def frequencies(wins, draws, losses):
    counts = [max(c, EMPTY_COUNT) for c in (losses, draws, wins)]
    total = sum(counts)
    return [c / total for c in counts]


def closest_with_score(probabilities, score):
    """The distribution of greatest likelihood for the observed frequencies
    whose expected score is score: q_i = p_i / (1 + x (a_i - score)), where x
    solves sum p_i (a_i - score) / (1 + x (a_i - score)) = 0. That sum falls as
    x grows, between the poles where a denominator reaches zero, so bisection
    finds x."""
    shifts = [a - score for a in OUTCOME_SCORES]
    low = -1.0 / max(shifts)
    high = -1.0 / min(shifts)

    def slope(x):
        return sum(p * d / (1.0 + x * d) for p, d in zip(probabilities, shifts))

    # Just inside the poles, where every denominator stays positive.
    low, high = low + 1e-12 * (high - low), high - 1e-12 * (high - low)
    for _ in range(200):
        middle = (low + high) / 2.0
        if slope(middle) > 0.0:
            low = middle
        else:
            high = middle
    x = (low + high) / 2.0
    return [p / (1.0 + x * d) for p, d in zip(probabilities, shifts)]


def llr(wins, draws, losses, elo0, elo1):
    games = wins + draws + losses
    if games == 0:
        return 0.0
    p = frequencies(wins, draws, losses)
    q0 = closest_with_score(p, score_of_elo(elo0))
    q1 = closest_with_score(p, score_of_elo(elo1))
    return games * sum(pi * math.log(b / a) for pi, a, b in zip(p, q0, q1))


def bounds(alpha=0.05, beta=0.05):
    return math.log(beta / (1.0 - alpha)), math.log((1.0 - beta) / alpha)


def verdict(ratio, alpha=0.05, beta=0.05):
    lower, upper = bounds(alpha, beta)
    if ratio >= upper:
        return "H1"
    if ratio <= lower:
        return "H0"
    return "continue"


def elo_interval(wins, draws, losses):
    """The Elo difference of the score and the ends of its 95 % interval (the
    score's normal interval carried over to Elo; an end past a score of 0 or 1
    is infinite); None for all three when no game was played."""
    games = wins + draws + losses
    if games == 0:
        return None, None, None
    score = (wins + draws / 2.0) / games
    variance = (wins * (1.0 - score) ** 2 + draws * (0.5 - score) ** 2 + losses * score**2) / games
    margin = 1.959964 * math.sqrt(variance / games)
    return elo_of_score(score), elo_of_score(score - margin), elo_of_score(score + margin)


def summary(wins, draws, losses, elo0=None, elo1=None, alpha=0.05, beta=0.05):
    games = wins + draws + losses
    lines = []
    if games == 0:
        return "no games"
    score = (wins + draws / 2.0) / games
    lines.append(f"games {games}: W {wins}  D {draws}  L {losses}, score {100 * score:.1f} %")
    elo, low, high = elo_interval(wins, draws, losses)
    if math.isinf(low) or math.isinf(high):
        lines.append(f"Elo {elo:+.1f} (95 % interval {low:+.1f} to {high:+.1f}: too few games for an error bar)")
    else:
        # The interval is not quite symmetric in Elo: its half width is the error.
        lines.append(f"Elo {elo:+.1f} +- {(high - low) / 2:.1f} (95 %, {low:+.1f} to {high:+.1f})")
    if elo0 is not None:
        ratio = llr(wins, draws, losses, elo0, elo1)
        lower, upper = bounds(alpha, beta)
        word = {"H1": f"H1 accepted (Elo >= {elo1:g} rather than {elo0:g})",
                "H0": f"H0 accepted (Elo <= {elo0:g} rather than {elo1:g})",
                "continue": "inconclusive"}[verdict(ratio, alpha, beta)]
        lines.append(f"SPRT [{elo0:g}, {elo1:g}] alpha {alpha:g} beta {beta:g}: "
                     f"LLR {ratio:.2f} (bounds {lower:.2f}, {upper:.2f}): {word}")
    return "\n".join(lines)


def main(arguments):
    status = arguments[:1] == ["--status"]
    if status:
        arguments = arguments[1:]
    if len(arguments) not in (3, 5, 7) or (status and len(arguments) == 3):
        sys.stderr.write(__doc__)
        return 2
    wins, draws, losses = (int(a) for a in arguments[:3])
    rest = [float(a) for a in arguments[3:]]
    if status:
        elo0, elo1, *errors = rest
        alpha, beta = errors or (0.05, 0.05)
        ratio = llr(wins, draws, losses, elo0, elo1)
        print(verdict(ratio, alpha, beta), f"{ratio:.3f}")
    else:
        print(summary(wins, draws, losses, *rest))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
