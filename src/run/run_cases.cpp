// The test-case loop as the solver runs it, writing answer lines: compiled once here. Each
// segment is read, normalised and settled at once; nothing of an item is kept.
#include "run/run_cases.h"

namespace vesqor {

template run_status run_cases(int_reader&, answer_writer&, uint64_t, uint64_t);

}  // namespace vesqor
