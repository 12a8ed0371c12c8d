"""Word lists the generated documents are written from.

Each list is disjoint from the others, so the scorer can tell, word by word,
whether a word of the converter's output belongs to the body's reading order,
to a footnote, to a table, caption or figure (whose place in the flow the
typesetter chooses), or to the running heads.
"""

# Body prose: short and long words, words with the fi/ff/fl/ffi ligatures,
# words that hyphenate at a line end, and capitalised names.
BODY_WORDS = """
of to in and the for on with by as at from that this which are was were be has
have not but can may also its their than then more most such each both other
only over under into upon about after before while when where these those
energy signal sample measure method result model value system process surface
layer period factor design report record stage field office efficient
affinity difficult official first flow fluid flight profile effect effort
coefficient sufficient offer suffix baffle shuffle traffic define refine
information management temperature distribution concentration relationship
implementation characteristic approximately significantly independently
measurement experimental considerable particular subsequent environmental
structure pressure material response interval boundary threshold variance
estimate average observed expected reported detected produced recorded
increase decrease remain appear follow suggest indicate require provide
common recent general simple single several certain narrow broad strong weak
steady rapid gradual partial annual monthly local global central northern
water carbon oxygen metal crystal grain fibre cable circuit channel network
chapter section volume thermal optical mechanical electrical
quickly slowly often rarely largely mostly nearly fully partly clearly
winter summer autumn spring morning evening harbour valley river coast
""".split()

# Capitalised names; a sentence also starts with a capital.
BODY_NAMES = """
Geneva Lisbon Oslo Fourier Laplace Kelvin Boltzmann Atlantic Pacific Danube
Information Management Committee Council Institute Bureau January March
""".split()

# Numbers as running text writes them; none is a bare one-to-three digit
# integer or a plain decimal, which the scorer sets aside as page numbers,
# section numbers and table figures.
BODY_NUMBERS = """
4.2% 12.5% 0.8% 37% 2020. 1998 2014 2023 U.S. U.K. p.m. a.m. No.7 3rd 21st
""".split()

NOTE_WORDS = """
ibid cited source archive edition reprint translated compiled noted
unpublished correspondence manuscript appendix supplement courtesy quoted
revised abridged facsimile
""".split()

FLOAT_WORDS = """
Total Mean Median Ratio Count Share Rate Index Group Cohort Series Panel Site
Region North South East West Urban Rural Males Females Persons Households
Exports Imports Births Deaths Income Output Wages Prices Population Area
Sector Alpha Beta Gamma Delta Sigma Omega Table Figure Legend Axis Scale
millions thousands percent
""".split()

FURNITURE_WORDS = """
Proceedings Bulletin Quarterly Transactions Review Letters Journal Preprint
Draft Confidential Technical Memorandum
""".split()


def _check_disjoint():
    lists = {
        "body": set(BODY_WORDS) | set(BODY_NAMES) | set(BODY_NUMBERS),
        "note": set(NOTE_WORDS),
        "float": set(FLOAT_WORDS),
        "furniture": set(FURNITURE_WORDS),
    }
    names = list(lists)
    for i, a in enumerate(names):
        for b in names[i + 1:]:
            common = {w.lower() for w in lists[a]} & {w.lower() for w in lists[b]}
            if common:
                raise AssertionError(f"word lists {a} and {b} share {sorted(common)}")


_check_disjoint()
