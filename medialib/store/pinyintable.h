#pragma once

// The GB2312 syllable table (generated, see scripts/gen-pinyin-table.py).
// Keys are GB2312 row-cell numbers: row * 100 + cell.
namespace PinyinTable {

struct Section
{
    unsigned short first;
    unsigned short last;
    unsigned short syllable; // index into kSyllables
};

// Upper-case syllables without tone; index 0 is the empty text.
extern const char *const kSyllables[];
extern const int kSyllableCount;

// Level 1 (keys 1601 to 5589): contiguous sections in key order.
extern const Section kLevel1[];
extern const int kLevel1Count;

// Level 2 (keys 5601 to 8794): one syllable index per key, by key - 5601.
extern const unsigned short kLevel2[];
extern const int kLevel2Count;

} // namespace PinyinTable
