"""Edit distance between word sequences.

Myers' bit-parallel algorithm (Hyyro's form for global Levenshtein distance)
with Python's big integers as bit vectors: one pass over the second sequence,
each step a few operations on integers as long as the first sequence, so a
page of words against another costs milliseconds, not the seconds of the
table method.
"""


def levenshtein(a, b):
    """Insertions, deletions and substitutions that turn sequence a into b."""
    if len(a) < len(b):
        a, b = b, a
    m = len(a)
    if m == 0:
        return 0
    if not b:
        return m
    peq = {}
    for i, token in enumerate(a):
        peq[token] = peq.get(token, 0) | (1 << i)
    mask = (1 << m) - 1
    top = 1 << (m - 1)
    pv, mv, score = mask, 0, m
    for token in b:
        eq = peq.get(token, 0)
        xv = eq | mv
        xh = (((eq & pv) + pv) ^ pv) | eq
        ph = mv | (~(xh | pv) & mask)
        mh = pv & xh
        if ph & top:
            score += 1
        elif mh & top:
            score -= 1
        ph = ((ph << 1) | 1) & mask
        mh = (mh << 1) & mask
        pv = mh | (~(xv | ph) & mask)
        mv = ph & xv
    return score


def similarity(a, b):
    """1 - distance / the longer length; two empty sequences are alike."""
    longer = max(len(a), len(b))
    return 1.0 if longer == 0 else 1.0 - levenshtein(a, b) / longer
