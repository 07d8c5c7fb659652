#pragma once

// Lip-sync phoneme files (".dat"): plain text, one key a line, a whole-number time and a mouth
// shape separated by spaces ("12 MBP"). Lines that are not a key (a header, a shape outside
// the ten, a time that is no number or is out of range, more or fewer than two pieces) are
// skipped and, when asked, said why. Keys keep file order, duplicates and times out of order
// included. Any thread.

#include "motors/scene/lip_sync_phonemes.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// The ten mouth shapes, compared case-sensitively.
const std::vector<std::string>& getPhonemeNames();
bool isPhonemeName(const std::string& name);

// Times further from 0 than this are refused: the keys they make would lie past any clip.
constexpr int kMaxPhonemeTime = 1000000;

// A file is read within bounded memory: a line longer than kMaxPhonemeLineBytes is skipped,
// the keys stop at kMaxPhonemeKeys, and past kMaxPhonemeNotes notes the rest are only counted.
constexpr std::size_t kMaxPhonemeLineBytes = 1 << 20;
constexpr std::size_t kMaxPhonemeKeys = 200000;
constexpr std::size_t kMaxPhonemeNotes = 1000;

// The keys of the file; empty when it cannot be opened. notes (when given) gets one line per
// skipped line ("line 3: ...") and one per key earlier than the key before it, up to
// kMaxPhonemeNotes and then one line counting the others, and a line saying the file could not
// be opened.
lipSyncPhonemeList readPhonemeFile(const std::string& path, std::vector<std::string>* notes = nullptr);

// (smallest, largest) time; (0, 0) for no keys.
std::pair<int, int> getPhonemeTimeRange(const lipSyncPhonemeList& keys);
