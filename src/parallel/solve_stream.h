// vesqor -j on a pipe or standard input: the solver's run over a stream on several threads, the
// stream read once and in order, its answer lines written to a descriptor in input order, exactly
// as one thread writes them. O(bytes / threads + turns); tested in tests/stream_parallel_test.cpp
// and tests/e2e_test.cpp.
#pragma once

#include <cstdint>

#include "input/byte_source.h"
#include "parallel/chunk_producer.h"
#include "parallel/solve_parallel.h"

namespace vesqor {

// Solves the stream in_fd (read with read(2) to its end, any kind of descriptor) on `threads`
// workers into out_fd. The lines written and the status are those of one thread over the same
// bytes: up to a refused test case or a read error, the answers before it and none after; a
// stream whose first read fails reads as empty. A failed write ends the run at once. Memory: at
// most 2 * threads + 3 windows of sizes.window_bytes(), whatever the stream.
parallel_outcome solve_parallel_stream(int in_fd, int out_fd, unsigned threads,
                                       uint64_t max_segments, const chunking& sizes = {});

// The same, reading the stream from `in`.
parallel_outcome solve_parallel_stream(byte_source& in, int out_fd, unsigned threads,
                                       uint64_t max_segments, const chunking& sizes = {});

}  // namespace vesqor
