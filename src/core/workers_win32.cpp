// The worker threads on Windows, with the system's own threads, lock and
// condition variables (the MinGW toolchains' win32 thread model has no
// std::thread).
#include "core/workers.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <new>
#include <vector>

namespace workers {

// Runs rounds on system threads that sleep on a condition variable between them. The caller stores
// a function under the lock and raises the round number; each thread notices the change, runs the
// function with its own index and lowers running, and the last one wakes the caller, which has
// done index 0 meanwhile. The vector of handles is complete before the first round, so it is read
// without the lock. Stopping must wait until no round is under way.
struct Pool {
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE start_round = CONDITION_VARIABLE_INIT;
    CONDITION_VARIABLE round_done = CONDITION_VARIABLE_INIT;
    std::vector<HANDLE> threads;
    std::uint64_t round = 0;     // rounds begun
    std::int32_t running = 0;    // threads still in the current round
    bool stopping = false;
    void (*work)(void*, std::int32_t) = nullptr;
    void* context = nullptr;
};

namespace {

// Carries two values through the single pointer a thread receives. It is allocated for each thread
// and freed by that thread, or by the creating loop if no thread came of it.
struct Start {
    Pool* pool;
    std::int32_t index;
};

DWORD WINAPI serve(void* argument)
{
    const Start start = *static_cast<Start*>(argument);
    delete static_cast<Start*>(argument);
    Pool* const pool = start.pool;
    std::uint64_t seen = 0;
    for (;;) {
        AcquireSRWLockExclusive(&pool->lock);
        // Waits in a loop because a sleep on a condition variable can end without a wake; only a
        // changed round number or stopping lets the thread go on.
        while (!pool->stopping && pool->round == seen)
            SleepConditionVariableSRW(&pool->start_round, &pool->lock, INFINITE, 0);
        if (pool->stopping) {
            ReleaseSRWLockExclusive(&pool->lock);
            return 0;
        }
        seen = pool->round;
        void (*const work)(void*, std::int32_t) = pool->work;
        void* const context = pool->context;
        ReleaseSRWLockExclusive(&pool->lock);
        // The lock is released around the call so that all indices run at once; work and context
        // were copied while it was held.
        work(context, start.index);
        AcquireSRWLockExclusive(&pool->lock);
        if (--pool->running == 0)
            WakeConditionVariable(&pool->round_done);
        ReleaseSRWLockExclusive(&pool->lock);
    }
}

} // namespace

Pool* start(std::int32_t count)
{
    Pool* pool = new (std::nothrow) Pool;
    if (pool == nullptr)
        return nullptr;
    try {
        // Room for all handles is made first, so that push_back below never allocates and cannot
        // throw once a thread is running.
        pool->threads.reserve(count > 1 ? std::size_t(count - 1) : 0);
    } catch (const std::bad_alloc&) {
        return pool;
    }
    for (std::int32_t index = 1; index < count; ++index) {
        Start* const start = new (std::nothrow) Start{pool, index};
        if (start == nullptr)
            break;
        const HANDLE thread = CreateThread(nullptr, 0, serve, start, 0, nullptr);
        if (thread == nullptr) {
            // Fewer threads than asked: the rounds are shared among those there.
            delete start;
            // Stopping at the first failure keeps the indices contiguous: if thread 3 is refused,
            // 1 and 2 remain and size gives 3.
            break;
        }
        pool->threads.push_back(thread);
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
    AcquireSRWLockExclusive(&pool->lock);
    pool->work = work;
    pool->context = context;
    // Counts the threads without the caller; with 3 threads it falls 3, 2, 1, 0 as they finish.
    pool->running = std::int32_t(pool->threads.size());
    ++pool->round;
    ReleaseSRWLockExclusive(&pool->lock);
    WakeAllConditionVariable(&pool->start_round);
    work(context, 0);
    AcquireSRWLockExclusive(&pool->lock);
    while (pool->running != 0)
        SleepConditionVariableSRW(&pool->round_done, &pool->lock, INFINITE, 0);
    ReleaseSRWLockExclusive(&pool->lock);
}

void stop(Pool* pool)
{
    if (pool == nullptr)
        return;
    AcquireSRWLockExclusive(&pool->lock);
    pool->stopping = true;
    ReleaseSRWLockExclusive(&pool->lock);
    WakeAllConditionVariable(&pool->start_round);
    for (HANDLE thread : pool->threads) {
        // Each thread must have ended before the pool is deleted, since it still uses the lock on
        // its way out.
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    delete pool;
}

std::int32_t hardware_threads()
{
    const DWORD count = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    // Counts processors across all groups; 0 means the call failed and becomes 1, and 1024 is the
    // ceiling.
    return count == 0 ? 1 : std::int32_t(count < 1024 ? count : 1024);
}

} // namespace workers
