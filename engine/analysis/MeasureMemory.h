#pragma once

// A measure of filters on a weighting grid (a side-chain normaliser, the
// auto-gain estimate) evaluates every section at sixty points. A change of
// quality moves a chain between two oversampled rates and designs every
// filter again at the new one, mostly into the very coefficients it had the
// last time it ran there. So each measure keeps its last result at each of
// the two rates most recently measured, with the inputs it came from: inputs
// that are the same bit for bit give the kept result, which is exactly what
// measuring again would give (the grid's points depend on the rate alone).

#include <cstring>

namespace vell
{

/** The same value bit for bit: unlike ==, +0 and −0 differ and a
    not-a-number equals its own copy. */
template <typename T>
inline bool identicalBits (const T& a, const T& b) noexcept
{
    return std::memcmp (&a, &b, sizeof (T)) == 0;
}

/** Inputs: a copyable description of what a measure reads besides its grid,
    with sameInputs (a, b) true when the measure would come out the same. */
template <typename Inputs>
class MeasureMemory
{
public:
    /** The result kept for these inputs at this rate, or nullptr. */
    const double* find (double rate, const Inputs& inputs) const noexcept
    {
        for (const auto& e : entries)
            if (e.used && identicalBits (e.rate, rate) && sameInputs (e.inputs, inputs))
                return &e.result;
        return nullptr;
    }

    /** Keeps a result in place of the one kept at this rate, or else in
        place of the one of the rate measured longer ago. */
    void keep (double rate, const Inputs& inputs, double result) noexcept
    {
        int slot = older;
        for (int i = 0; i < 2; ++i)
            if (entries[i].used && identicalBits (entries[i].rate, rate))
                slot = i;
        entries[slot] = { inputs, rate, result, true };
        older = 1 - slot;
    }

private:
    struct Entry
    {
        Inputs inputs {};
        double rate = 0.0;
        double result = 0.0;
        bool used = false;
    };

    Entry entries[2] {};
    int older = 0;
};

} // namespace vell
