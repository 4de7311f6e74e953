// The fast number scans and the choice among them at run time, from what the processor offers.
// O(1) per 64-byte block and per number; tested against the scalar reader in number_scan_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vesqor {

// Scans numbers from pos as int_reader reads them, up to `room` (at least 32) of them, each
// value with the offset of its end from the first pos; moves pos to where it stopped and returns
// how many it found. Never reads at or past end; finds none when fewer than 80 bytes are left,
// at a byte where a read fails, or at 64 bytes without whitespace (a long number, or numbers
// joined by signs): the caller reads one number there itself.
using scan_fn = size_t (*)(const char*& pos, const char* end, int32_t* values, uint32_t* ends,
                           size_t room);

// Skips up to count numbers from pos as int_reader reads them, without converting them; returns
// how many it skipped and moves pos just past the last of them (or leaves it, having skipped
// none). Stops early before a byte where a read fails and when fewer than 65 bytes are left.
using skip_fn = uint64_t (*)(const char*& pos, const char* end, uint64_t count);

// A number's value in a small scan where it is not written with one or two digits and no sign.
inline constexpr uint8_t small_unknown = 255;

// Scans numbers from pos as int_reader reads them, up to `room` - 32 of them (room at least 64),
// for a caller that needs the values of few: the value of each written with one or two digits and
// no sign, small_unknown for any other, and the offset of each one's end from the first pos. Moves
// pos just past the last number found and returns how many it found. Stops at a byte where a read
// fails and when fewer than 72 bytes are left; takes at most 60 KiB, so the offsets fit. Writes
// anywhere in values and ends below room.
using small_scan_fn = size_t (*)(const char*& pos, const char* end, uint8_t* values, uint16_t* ends,
                                 size_t room);

struct number_scan {
  const char* name;  // "sse2", "avx2", "avx512vbmi2"
  scan_fn scan;
  skip_fn skip;
  small_scan_fn small_scan;  // nullptr where this processor has none
};

// The scans this processor can run, slowest first; empty off x86-64.
std::span<const number_scan> number_scans();

// The fastest of them, or nullptr when there is none (int_reader then reads byte by byte).
const number_scan* fastest_number_scan();

}  // namespace vesqor
