// Python's random number generator, ported, so that benchmarks draw the
// same random pictures as a Python script given the same seed.
#pragma once

#include <cstdint>

namespace bench {

// Python's random.Random(seed).random(), ported: the Mersenne Twister
// MT19937 seeded by init_by_array with the seed as its one key word, and
// a double made of 53 bits from two outputs. Other tools name random
// pictures by such a seed; this draws the same ones.
struct PythonRandom {
    std::uint32_t state[624];
    int index = 624;

    explicit PythonRandom(std::uint32_t seed)
    {
        state[0] = 19650218u;
        for (std::uint32_t i = 1; i < 624; ++i)
            state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + i;
        std::uint32_t i = 1;
        for (int k = 624; k > 0; --k) {   // one key word: seed, at j = 0
            state[i] = (state[i] ^ ((state[i - 1] ^ (state[i - 1] >> 30)) * 1664525u)) + seed;
            if (++i >= 624) {
                state[0] = state[623];
                i = 1;
            }
        }
        for (int k = 623; k > 0; --k) {
            state[i] = (state[i] ^ ((state[i - 1] ^ (state[i - 1] >> 30)) * 1566083941u)) - i;
            if (++i >= 624) {
                state[0] = state[623];
                i = 1;
            }
        }
        state[0] = 0x80000000u;
    }

    std::uint32_t next()
    {
        if (index >= 624) {
            for (int k = 0; k < 624; ++k) {
                const std::uint32_t y = (state[k] & 0x80000000u) | (state[(k + 1) % 624] & 0x7fffffffu);
                state[k] = state[(k + 397) % 624] ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
            }
            index = 0;
        }
        std::uint32_t y = state[index++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        return y ^ (y >> 18);
    }

    double random()
    {
        const std::uint32_t a = next() >> 5;
        const std::uint32_t b = next() >> 6;
        return (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
    }
};

} // namespace bench
