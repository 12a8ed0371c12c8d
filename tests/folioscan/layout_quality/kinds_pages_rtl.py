"""`--family pages_rtl`: the pages family's right-to-left documents alone.

Seed s is the pages family's seed of the rtl kind with the (s mod 4)-th
producer (pdflatex's seeds drawn by rtl_pdf.py), so four consecutive seeds
hold the kind with every producer and a long run of the kind costs no
documents of the others.
"""


def pages_seed(seed):
    """The seed of the pages family whose kind is rtl, with the producer of
    seed mod 4."""
    import kinds_pages
    per = len(kinds_pages.PRODUCERS)
    cycle = per * len(kinds_pages.KINDS)
    return seed % per + per * kinds_pages.KINDS.index("rtl") + cycle * (seed // per)


def generate(seed, producer=None):
    import kinds_pages
    return kinds_pages.generate(pages_seed(seed), producer)
