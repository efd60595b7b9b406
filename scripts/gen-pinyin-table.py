#!/usr/bin/env python3
"""Generates medialib/store/pinyintable.cpp, the GB2312 syllable table used by
the name comparison of the media library.

Source: the Unihan database of Debian's "unicode-data" package
(Unihan_OtherMappings.txt.bz2 for kGB0, the GB2312 row-cell number, and
Unihan_Readings.txt.bz2 for kMandarin). The generated file is committed, so
building the program does not need that package; run this script again only
to regenerate it:

    apt-get install unicode-data
    python3 scripts/gen-pinyin-table.py [--unihan /usr/share/unicode] \
        [--out medialib/store/pinyintable.cpp]

Level 1 (keys 1601-5589) is ordered by pinyin in the standard, so it becomes a
list of sections (first key, last key, syllable). A few polyphonic characters
carry a first reading that does not fit the place the standard gave them; the
sections are taken from the longest run of characters whose readings do not go
down in pinyin order (u-umlaut sorting right after u), and every other
character joins the section around it. Level 2 (keys 5601-8794) is ordered by
radical, so every character keeps its own first reading.
"""

import argparse
import bz2
import os
import sys
import unicodedata
from bisect import bisect_right

# Stroke and radical forms that GB2312 lists as level-2 characters but that
# have no syllable of their own in a file list.
NO_SYLLABLE = {5613, 5615, 5628, 5673}


def read_field(path, field):
    values = {}
    with bz2.open(path, "rt", encoding="utf-8") as f:
        for line in f:
            if not line.startswith("U+"):
                continue
            code, name, value = line.rstrip("\n").split("\t", 2)
            if name == field:
                values[int(code[2:], 16)] = value
    return values


def syllable(reading):
    """Tone-marked pinyin -> upper-case ASCII: u-umlaut is V, except in the
    finals -ue (lue, nue), which are written with U."""
    text = unicodedata.normalize("NFD", reading.lower())
    out = []
    i = 0
    while i < len(text):
        ch = text[i]
        if ch == "u" and i + 1 < len(text) and text[i + 1] == "\u0308":
            out.append("\u00fc")
            i += 2
            continue
        if unicodedata.combining(ch):
            i += 1
            continue
        out.append(ch)
        i += 1
    s = "".join(out)
    s = s.replace("\u00fce", "ue").replace("\u00fc", "v")
    return s.upper()


def collation_key(s):
    # LU < LV < LUAN < LUE: u-umlaut right after plain u.
    return s.replace("V", "U\x01")


def longest_non_decreasing(keys):
    """Indices of one longest non-decreasing subsequence of keys."""
    tails = []        # tails[k]: smallest possible last key of a run of length k+1
    tail_index = []   # index of that element
    parent = [-1] * len(keys)
    for i, k in enumerate(keys):
        pos = bisect_right(tails, k)
        if pos == len(tails):
            tails.append(k)
            tail_index.append(i)
        else:
            tails[pos] = k
            tail_index[pos] = i
        parent[i] = tail_index[pos - 1] if pos > 0 else -1
    result = []
    i = tail_index[-1] if tail_index else -1
    while i >= 0:
        result.append(i)
        i = parent[i]
    return result[::-1]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--unihan", default="/usr/share/unicode")
    parser.add_argument("--out", default=os.path.join(here, "..", "medialib", "store",
                                                      "pinyintable.cpp"))
    args = parser.parse_args()

    gb = read_field(os.path.join(args.unihan, "Unihan_OtherMappings.txt.bz2"), "kGB0")
    mandarin = read_field(os.path.join(args.unihan, "Unihan_Readings.txt.bz2"), "kMandarin")

    by_key = {}
    for code, value in gb.items():
        key = int(value)
        by_key[key] = code

    # Level 1.
    level1 = sorted(k for k in by_key if 1601 <= k <= 5589)
    readings = []
    for k in level1:
        values = mandarin.get(by_key[k], "").split()
        readings.append([syllable(v) for v in values])
    first = [r[0] if r else "" for r in readings]
    keys = [collation_key(s) for s in first]
    chain = longest_non_decreasing(keys)
    on_chain = set(chain)
    assigned = list(first)
    chain_pos = 0
    for i in range(len(level1)):
        if i in on_chain:
            continue
        prev_i = max((c for c in chain if c < i), default=None)
        next_i = min((c for c in chain if c > i), default=None)
        prev_s = first[prev_i] if prev_i is not None else None
        next_s = first[next_i] if next_i is not None else None
        if prev_s == next_s and prev_s is not None:
            assigned[i] = prev_s
        elif next_s in readings[i] and prev_s not in readings[i]:
            assigned[i] = next_s
        elif prev_s is not None:
            assigned[i] = prev_s
        else:
            assigned[i] = next_s
    sections = []  # [first key, last key, syllable]
    for k, s in zip(level1, assigned):
        if sections and sections[-1][2] == s:
            sections[-1][1] = k
        else:
            sections.append([k, k, s])
    # Extend each section up to the key before the next one, so that the
    # ranges are contiguous from 1601 to 5589.
    for a, b in zip(sections, sections[1:]):
        a[1] = b[0] - 1
    sections[-1][1] = 5589

    # Level 2.
    level2 = {}
    for k in range(5601, 8795):
        if k in NO_SYLLABLE or k not in by_key:
            continue
        values = mandarin.get(by_key[k], "").split()
        if values:
            level2[k] = syllable(values[0])

    syllables = sorted({s for _, _, s in sections} | set(level2.values()) | {""})
    index = {s: i for i, s in enumerate(syllables)}

    lines = []
    lines.append("// Generated by scripts/gen-pinyin-table.py from the Unihan database")
    lines.append("// (kGB0, kMandarin). Do not edit by hand.")
    lines.append("")
    lines.append('#include "medialib/store/pinyintable.h"')
    lines.append("")
    lines.append("namespace PinyinTable {")
    lines.append("")
    lines.append("const char *const kSyllables[] = {")
    for s in syllables:
        lines.append('    "%s",' % s)
    lines.append("};")
    lines.append("const int kSyllableCount = %d;" % len(syllables))
    lines.append("")
    lines.append("const Section kLevel1[] = {")
    for a, b, s in sections:
        lines.append("    {%d, %d, %d}, // %s" % (a, b, index[s], s))
    lines.append("};")
    lines.append("const int kLevel1Count = %d;" % len(sections))
    lines.append("")
    lines.append("// Keys 5601 to 8794, by key - 5601; 0 is the empty syllable.")
    lines.append("const unsigned short kLevel2[] = {")
    row = []
    for k in range(5601, 8795):
        row.append(str(index[level2.get(k, "")]))
        if len(row) == 16:
            lines.append("    " + ", ".join(row) + ",")
            row = []
    if row:
        lines.append("    " + ", ".join(row) + ",")
    lines.append("};")
    lines.append("const int kLevel2Count = %d;" % (8795 - 5601))
    lines.append("")
    lines.append("} // namespace PinyinTable")
    lines.append("")
    with open(args.out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    print("sections: %d, level-2 entries: %d, syllables: %d"
          % (len(sections), len(level2), len(syllables)), file=sys.stderr)


if __name__ == "__main__":
    main()
