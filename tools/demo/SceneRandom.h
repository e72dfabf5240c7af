#pragma once

#include <cmath>
#include <cstdint>

// Deterministic pseudo-random numbers for the synthetic recordings: every
// value is a pure function of its seed, so any sweep or block can be
// rebuilt on its own (the tests rebuild what a recording holds) and the
// files come out byte-identical on every build.
class SceneRandom {
public:
    explicit SceneRandom(uint64_t seed)
        : _state(mix(seed))
    {
    }
    // A generator for one element of a sequence (sweep, emitter, ...).
    static SceneRandom of(uint64_t a, uint64_t b = 0, uint64_t c = 0)
    {
        return SceneRandom(mix(a * 0x9E3779B97F4A7C15ull ^ mix(b + 0x632BE59BD9B4E019ull) ^ mix(c + 0x85157AF5ull)));
    }

    uint64_t next()
    {
        _state += 0x9E3779B97F4A7C15ull;
        return mix(_state);
    }
    // Uniform in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double uniform(double low, double high) { return low + (high - low) * uniform(); }
    int below(int count) { return static_cast<int>(uniform() * count); }
    bool chance(double probability) { return uniform() < probability; }
    // Standard normal (Box-Muller).
    double gaussian()
    {
        const double u = 1.0 - uniform();
        const double v = uniform();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
    }

private:
    static uint64_t mix(uint64_t z)
    {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    uint64_t _state;
};
