// Copies an input that can be read only once (a pipe, a terminal, a socket) into an unlinked
// temporary file in $TMPDIR (else /tmp), so the explanation can read parts of it again in
// bounded memory. O(size) time, a 1 MiB buffer; tested in tests/explain/explain_cli_test.cpp.
#pragma once

#include <cstdint>
#include <string>

namespace vesqor::explain {

// Reads from until its end into a new temporary file that has no name (nothing is left behind,
// whatever happens); returns its descriptor at offset 0 and sets size. On failure returns -1 and
// sets error to the reason; the file is then gone too.
int spool_input(int from, uint64_t& size, std::string& error);

}  // namespace vesqor::explain
