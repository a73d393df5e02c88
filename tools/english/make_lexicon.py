#!/usr/bin/env python3
"""Writes data/english/cmudict.txt, the pronouncing dictionary of `tractus`'s
text reader, from the CMU Pronouncing Dictionary.

The source is the dictionary as the npm package cmu-pronouncing-dictionary
3.0.0 carries it (one `"word": "PHONES # comment",` line per entry, variants
as `word(2)`), unpacked with

    npm pack cmu-pronouncing-dictionary@3.0.0 && tar xzf cmu-pronouncing-dictionary-3.0.0.tgz
    /usr/bin/python3 tools/english/make_lexicon.py package/index.js data/english/cmudict.txt

or any file in the dictionary's own format (`word  PHONES`, `;;;` or `#`
comments). Kept: the first pronunciation of every word made of letters and
apostrophes, lower case, comments dropped, sorted by byte order, one
`word PHONES` line each, the phones ARPAbet with the stress digit 0, 1 or 2
on every vowel.
"""
import re
import sys

VOWELS = {"AA", "AE", "AH", "AO", "AW", "AY", "EH", "ER", "EY", "IH", "IY", "OW", "OY", "UH", "UW"}
CONSONANTS = {"B", "CH", "D", "DH", "F", "G", "HH", "JH", "K", "L", "M", "N", "NG", "P", "R", "S",
              "SH", "T", "TH", "V", "W", "Y", "Z", "ZH"}
WORD = re.compile(r"^[a-z']*[a-z][a-z']*$")
NPM_LINE = re.compile(r'^\s*"((?:[^"\\]|\\.)+)":\s*"([^"]*)",?\s*$')
VARIANT = re.compile(r"\(\d+\)$")

HEADER = """\
# The pronouncing dictionary of tractus's text reader: American English words
# and their ARPAbet phones, stress 0, 1 or 2 on every vowel.
# Derived from the CMU Pronouncing Dictionary (Carnegie Mellon University;
# licence in cmudict.LICENSE beside this file) by tools/english/make_lexicon.py.
# Modified: only the first pronunciation of each word of letters and
# apostrophes is kept, lower case, without comments, sorted by byte order.
"""


def entries(lines):
    for line in lines:
        npm = NPM_LINE.match(line)
        if npm:
            yield npm.group(1), npm.group(2)
            continue
        stripped = line.strip()
        if not stripped or stripped.startswith(";;;") or stripped.startswith("#"):
            continue
        parts = stripped.split(None, 1)
        if len(parts) == 2 and not line.startswith((" ", "export", "/")):
            yield parts[0], parts[1]


def valid_phones(phones):
    for phone in phones:
        if phone[-1] in "012" and phone[:-1] in VOWELS:
            continue
        if phone not in CONSONANTS:
            return False
    return any(p[-1] in "012" for p in phones)


def main(source, target):
    words = {}
    with open(source, encoding="utf-8") as stream:
        for word, phones in entries(stream):
            word = word.lower()
            if VARIANT.search(word):
                continue
            phones = phones.split("#", 1)[0].split()
            if not WORD.match(word) or word in words or not valid_phones(phones):
                continue
            words[word] = phones
    with open(target, "w", encoding="ascii", newline="\n") as out:
        out.write(HEADER)
        for word in sorted(words, key=lambda w: w.encode("ascii")):
            out.write(word + " " + " ".join(words[word]) + "\n")
    print(f"{target}: {len(words)} words")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: make_lexicon.py SOURCE TARGET")
    main(sys.argv[1], sys.argv[2])
