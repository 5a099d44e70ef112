// The worker threads with the standard library's threads (every system but
// Windows, whose MinGW toolchains may lack them).
#include "core/workers.h"

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace workers {

// Runs rounds on standard threads that sleep between them. The caller publishes a function under
// the mutex and raises the round number; each thread wakes, copies the function, runs it unlocked
// and counts itself out of running, while the caller does index 0 and then waits for zero. The
// mutex guards every field the threads share; the vector of threads is filled before the first
// round and only read after, so it needs no lock. A pool is stopped only once its last round has
// returned.
struct Pool {
    std::mutex mutex;
    std::condition_variable start_round;
    std::condition_variable round_done;
    std::vector<std::thread> threads;
    std::uint64_t round = 0;     // rounds begun
    std::int32_t running = 0;    // threads still in the current round
    bool stopping = false;
    void (*work)(void*, std::int32_t) = nullptr;
    void* context = nullptr;
};

namespace {

void serve(Pool* pool, std::int32_t index)
{
    // Starts at 0 like the pool's round, so a thread that first takes the lock after round 1 was
    // announced still sees 1 != 0 and serves it.
    std::uint64_t seen = 0;
    for (;;) {
        void (*work)(void*, std::int32_t) = nullptr;
        void* context = nullptr;
        {
            std::unique_lock<std::mutex> lock(pool->mutex);
            pool->start_round.wait(lock, [&] { return pool->stopping || pool->round != seen; });
            if (pool->stopping)
                return;
            seen = pool->round;
            work = pool->work;
            context = pool->context;
        }
        // Called without the mutex, or the threads would take turns instead of running together.
        work(context, index);
        std::lock_guard<std::mutex> lock(pool->mutex);
        if (--pool->running == 0)
            pool->round_done.notify_one();
    }
}

} // namespace

Pool* start(std::int32_t count)
{
    Pool* pool = new (std::nothrow) Pool;
    if (pool == nullptr)
        return nullptr;
    try {
        pool->threads.reserve(count > 1 ? std::size_t(count - 1) : 0);
        // Index 0 is the caller's: a count of 4 starts threads 1, 2 and 3. A failure midway leaves
        // the indices without a gap.
        for (std::int32_t index = 1; index < count; ++index)
            pool->threads.emplace_back(serve, pool, index);
    } catch (const std::system_error&) {
        // Fewer threads than asked: the rounds are shared among those there.
    } catch (const std::bad_alloc&) {
    }
    return pool;
}

std::int32_t size(const Pool* pool)
{
    return pool == nullptr ? 1 : std::int32_t(pool->threads.size()) + 1;
}

void run(Pool* pool, void (*work)(void* context, std::int32_t index), void* context)
{
    if (pool == nullptr || pool->threads.empty()) {
        work(context, 0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(pool->mutex);
        pool->work = work;
        pool->context = context;
        // Set in the same locked section as the new round number, so no thread can count itself
        // out before the full count is there.
        pool->running = std::int32_t(pool->threads.size());
        ++pool->round;
    }
    pool->start_round.notify_all();
    work(context, 0);
    std::unique_lock<std::mutex> lock(pool->mutex);
    // The condition is tested before sleeping, so threads that finished ahead of the caller cause
    // no endless wait.
    pool->round_done.wait(lock, [&] { return pool->running == 0; });
}

void stop(Pool* pool)
{
    if (pool == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(pool->mutex);
        pool->stopping = true;
    }
    pool->start_round.notify_all();
    for (std::thread& thread : pool->threads)
        thread.join();
    delete pool;
}

std::int32_t hardware_threads()
{
#if defined(__linux__)
    // The processors this process may run on, which a container or taskset
    // may make fewer than the machine's.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return std::int32_t(std::min(CPU_COUNT(&set), 1024));
#endif
    const unsigned count = std::thread::hardware_concurrency();
    // The standard library gives 0 when it cannot tell.
    return count == 0 ? 1 : std::int32_t(std::min(count, 1024u));
}

} // namespace workers
