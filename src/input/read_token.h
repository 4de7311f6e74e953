// int_reader::read_token: one number read byte by byte, as read_one() reads it, with what
// vesqor-check shows of it (token_info.h). O(1) per byte, each buffer's run of a token in one
// local loop, inline in the checker's walk; tested in tests/check_token_test.cpp.
#pragma once

#include <algorithm>
#include <cstring>

#include "input/int_reader.h"

namespace vesqor {

// Appends [from, to) to the token's first bytes as far as they have room.
inline void keep_head(token_info& info, const char* from, const char* to) {
  const size_t n = std::min(static_cast<size_t>(to - from), token_info::head_max - info.head_len);
  std::memcpy(info.head + info.head_len, from, n);
  info.head_len += n;
}

inline bool int_reader::read_token(int32_t& out, token_info& info) {
  if (failed_) return false;
  info.newlines = 0;
  info.spaced = false;
  info.head_len = 0;
  for (;;) {
    if (p_ == end_ && !refill()) {
      info.start = here();
      info.kind = token_info::type::end;
      return fail();
    }
    const char* p = p_;
    const char* last_break = nullptr;
    uint64_t breaks = 0;
    while (p != end_ && is_c_space(*p)) {
      if (*p == '\n') {
        ++breaks;
        last_break = p;
      }
      ++p;
    }
    if (breaks != 0) {
      info.newlines += breaks;
      info.line_start = buffer_base_ + static_cast<uint64_t>(last_break + 1 - begin_);
    }
    info.spaced |= p != p_;
    p_ = p;
    if (p != end_) break;
  }
  info.start = here();
  const char* from = p_;  // the token's bytes in this buffer
  const bool negative = *p_ == '-';
  if ((negative || *p_ == '+') && ++p_ == end_) {
    keep_head(info, from, p_);
    const bool more = refill();
    from = p_;
    if (!more) return read_other(info, from);
  }
  if (!is_dec_digit(*p_)) return read_other(info, from);
  // acc holds the value modulo 2^32 after every digit; big records that it ever needed more.
  uint64_t acc = 0;
  bool big = false;
  uint64_t digits = 0;
  for (;;) {
    const char* p = p_;
    while (p != end_ && is_dec_digit(*p)) {
      acc = acc * 10 + static_cast<uint64_t>(*p - '0');
      if (acc >> 32) {
        big = true;
        acc &= 0xffffffffu;
      }
      ++p;
    }
    digits += static_cast<uint64_t>(p - p_);
    p_ = p;
    if (p != end_) break;
    keep_head(info, from, p);
    const bool more = refill();
    from = p_;
    if (!more || !is_dec_digit(*p_)) break;
  }
  const uint32_t low = static_cast<uint32_t>(acc);
  info.kind = token_info::type::number;
  info.digits = digits;
  info.out_of_range = big || acc > (negative ? 0x80000000u : 0x7fffffffu);
  if (info.out_of_range) keep_head(info, from, p_);
  out = static_cast<int32_t>(negative ? 0u - low : low);
  return true;
}

}  // namespace vesqor
