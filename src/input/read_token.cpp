// int_reader::read_token away from its loop: where no number starts, the bytes kept for the
// diagnostic. O(20); tested in tests/check_token_test.cpp.
#include "input/read_token.h"

namespace vesqor {

// No number starts at info.start, past its sign (from): keeps its bytes up to the next
// whitespace, then fails.
bool int_reader::read_other(token_info& info, const char* from) {
  info.kind = token_info::type::other;
  keep_head(info, from, p_);
  while (info.head_len < token_info::head_max && (p_ != end_ || refill()) && !is_c_space(*p_)) {
    keep_head(info, p_, p_ + 1);
    ++p_;
  }
  return fail();
}

}  // namespace vesqor
