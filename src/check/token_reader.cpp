// The quoting of what a checker diagnostic found, from the token's first bytes. O(20) per quote.
#include "check/token_reader.h"

#include <cstdio>

namespace vesqor::check {

std::string token_reader::quoted() const {
  const bool cut = info_.head_len == token_info::head_max;
  const size_t len = cut ? token_info::head_max - 1 : info_.head_len;
  std::string out = "\"";
  for (size_t i = 0; i < len; ++i) {
    const unsigned char c = static_cast<unsigned char>(info_.head[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == 0) {
      out += "\\0";
    } else if (c < 0x20 || c > 0x7e) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (cut) out += "...";
  out += '"';
  return out;
}

}  // namespace vesqor::check
