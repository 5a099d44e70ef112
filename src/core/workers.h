// A few threads that share out work coming in rounds: each round runs one
// function once per thread, the caller's included, and returns when every
// one has returned. The threads wait, without using the processor, between
// rounds, and are started and stopped once. One file per system beside it.
#pragma once

#include <cstdint>

namespace workers {

struct Pool;

// Starts count - 1 threads beside the caller's (fewer when the system
// refuses some; none for a count below 2). Never throws: with no thread at
// all the pool still runs rounds, on the caller alone.
Pool* start(std::int32_t count);

// Threads that take part in a round, the caller's included: at least 1.
std::int32_t size(const Pool* pool);

// Runs work(context, index) for every index in [0, size(pool)), index 0 on
// the calling thread, and returns when all have returned. work must not
// throw; a round is run by one thread at a time.
void run(Pool* pool, void (*work)(void* context, std::int32_t index), void* context);

// Ends and joins the threads and frees the pool; a null pool is ignored.
void stop(Pool* pool);

// The threads the machine runs at once, at least 1.
std::int32_t hardware_threads();

} // namespace workers
