// Walks an input file exactly as the solver reads it and reports what lies outside its input
// contract (errors) or likely misleads it (warnings). O(1) per number; memory is bounded.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace vesqor::check {

// Checks the file open on fd, printing diagnostics and a summary line to out under the name
// file. max_segments is the solver's limit per test case (see solver/heap_limit.h). Returns the
// exit status: 0 within the contract, 1 when errors were found, 2 when a read failed (read_error
// is then its errno, and nothing more is printed: the caller says why).
int check_file(int fd, const std::string& file, std::FILE* out, uint64_t max_segments,
               int& read_error);

}  // namespace vesqor::check
