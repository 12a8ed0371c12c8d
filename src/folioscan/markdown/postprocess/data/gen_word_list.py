#!/usr/bin/env python3
"""Writes a Hunspell dictionary's words, its affixes applied, as a sorted
C++ table, so that a conversion looks a word up without loading the
dictionary.

  gen_word_list.py NAME OUT.cpp AFF DIC [AFF DIC ...]

The words of every dictionary given go into the one list (a language's
spellings: American and British English).

Flags of one character, of two ("FLAG long") or of one UTF-8 character are
read; one level of affixes is applied (prefixes and suffixes, each with its
strip, add and condition, and the cross product of those that allow it).
Forms two affixes make, compound rules, stems that need an affix or are
forbidden, and words of more than MAX_WORD_BYTES bytes are left out, so the
list holds no word the dictionary refuses.
"""
import re
import sys

# The words are front-coded in blocks of this many: each word is the byte
# count it shares with the word before, the rest of it and a newline; a
# block's first word shares nothing, so a lookup searches the blocks' first
# words, then reads one block.
BLOCK_WORDS = 16
MAX_WORD_BYTES = 64


def read_affixes(aff):
    rules = {}  # flag -> (kind, cross, [(strip, add, condition regex)])
    not_alone = set()  # flags of stems that are no word by themselves
    circumfix = None  # an affix with this flag stands only with another
    flag_type = "char"
    lines = open(aff, encoding="utf-8").read().splitlines()
    for line in lines:
        f = line.split()
        if not f or f[0].startswith("#"):
            continue
        if f[0] == "FLAG":
            if f[1] not in ("long", "UTF-8"):
                sys.exit(f"gen_word_list: {aff}: flags of type {f[1]} are not read")
            flag_type = f[1]
        if f[0] in ("ONLYINCOMPOUND", "NEEDAFFIX", "FORBIDDENWORD"):
            not_alone.add(f[1])
        if f[0] == "CIRCUMFIX":
            circumfix = f[1]
        if f[0] in ("PFX", "SFX"):
            if len(f) == 4 and f[2] in "YN":
                rules[f[1]] = (f[0], f[2] == "Y", [])
            elif len(f) >= 5:
                strip = "" if f[2] == "0" else f[2]
                add, _, continuation = ("" if f[3] == "0" else f[3]).partition("/")
                if add == "0":
                    add = ""
                # An affix that needs another, or makes no word on its own, is
                # left out (the forms two affixes make are not expanded).
                if set(split_flags(continuation, flag_type)) & (not_alone | {circumfix}):
                    continue
                cond = f[4]
                pattern = ("^" + cond) if f[0] == "PFX" else (cond + "$")
                if f[1] not in rules:
                    continue
                rules[f[1]][2].append((strip, add, re.compile("." if cond == "." else pattern)))
    return rules, not_alone, flag_type


def apply(kind, rule, word):
    strip, add, cond = rule
    if not cond.search(word):
        return None
    if kind == "SFX":
        if strip and not word.endswith(strip):
            return None
        return word[:len(word) - len(strip)] + add
    if strip and not word.startswith(strip):
        return None
    return add + word[len(strip):]


def split_flags(flags, flag_type):
    if flag_type == "long":
        return [flags[k:k + 2] for k in range(0, len(flags), 2)]
    return list(flags)


def expand(word, flags, rules, alone=True):
    out = {word} if alone else set()
    suffixed = []
    for flag in flags:
        if flag in rules and rules[flag][0] == "SFX":
            kind, cross, rs = rules[flag]
            for r in rs:
                w = apply(kind, r, word)
                if w:
                    out.add(w)
                    if cross:
                        suffixed.append(w)
    for flag in flags:
        if flag in rules and rules[flag][0] == "PFX":
            kind, cross, rs = rules[flag]
            for r in rs:
                for base in [word] + (suffixed if cross else []):
                    w = apply(kind, r, base)
                    if w:
                        out.add(w)
    return out


def read_words(aff, dic, words):
    rules, not_alone, flag_type = read_affixes(aff)
    with open(dic, encoding="utf-8") as f:
        next(f)  # the entry count
        for line in f:
            line = line.strip()
            if not line:
                continue
            word, _, flags = line.partition("/")
            flags = split_flags(flags.split()[0] if flags.split() else "", flag_type)
            # Letters only: a line-end split joins letters.
            words |= {w for w in expand(word, flags, rules, not (not_alone & set(flags))) if w.isalpha()}


def main(name, out_path, *dictionaries):
    words = set()
    for k in range(0, len(dictionaries), 2):
        read_words(dictionaries[k], dictionaries[k + 1], words)
    dic = " and ".join(dictionaries[1::2])
    # Lookups are of words up to 64 bytes: longer ones are left out, so a
    # shared prefix fits its byte.
    data = sorted(b for b in (w.encode("utf-8") for w in words) if len(b) <= MAX_WORD_BYTES)
    blob, blocks, prev = bytearray(), [], b""
    for i, w in enumerate(data):
        shared = 0
        if i % BLOCK_WORDS == 0:
            blocks.append(len(blob))
        else:
            while shared < min(len(w), len(prev)) and w[shared] == prev[shared]:
                shared += 1
        blob += bytes([shared]) + w[shared:] + b"\n"
        prev = w
    blocks.append(len(blob))
    # Each block's first eight bytes as one number, zero-padded, so that the
    # search reads a small array and one block of the list.
    keys = [int.from_bytes(data[k][:8].ljust(8, b"\0"), "big") for k in range(0, len(data), BLOCK_WORDS)]
    ident = name.replace("_", "").upper()
    with open(out_path, "w", encoding="utf-8") as out:
        out.write(f"// Generated by gen_word_list.py from {dic}: do not edit.\n")
        out.write('#include "folioscan/markdown/postprocess/built_word_lists.h"\n\n')
        out.write("namespace folioscan::markdown::postprocess {\nnamespace {\n\n")
        out.write(f"constexpr char kWords{ident}[] =\n")
        for k in range(0, len(blob), 96):
            out.write('    "' + "".join(chr(c) if 32 <= c < 127 and chr(c) not in '"\\?' else f"\\{c:03o}"
                                      for c in blob[k:k + 96]) + '"\n')
        out.write(";\n")
        out.write(f"constexpr std::uint32_t kBlocks{ident}[] = {{\n")
        for k in range(0, len(blocks), 12):
            out.write("    " + ", ".join(str(o) for o in blocks[k:k + 12]) + ",\n")
        out.write("};\n")
        out.write(f"constexpr std::uint64_t kKeys{ident}[] = {{\n")
        for k in range(0, len(keys), 6):
            out.write("    " + ", ".join(f"0x{x:016x}u" for x in keys[k:k + 6]) + ",\n")
        out.write("};\n\n}  // namespace\n\n")
        out.write(f"BuiltWordList built_words_{name}() {{\n")
        out.write(f"  return {{std::string_view(kWords{ident}, sizeof kWords{ident} - 1), kBlocks{ident}, kKeys{ident}, "
                  f"{len(blocks) - 1}}};\n")
        out.write("}\n\n}  // namespace folioscan::markdown::postprocess\n")


if __name__ == "__main__":
    if len(sys.argv) < 5 or len(sys.argv) % 2 == 0:
        sys.exit(__doc__)
    main(*sys.argv[1:])
