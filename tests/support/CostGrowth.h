#pragma once
// Checks that work on hostile input grows in proportion to the input, for the tests
// that a quadratic walk must fail. The work runs on an input of size n and on one of
// size 8n, and its cost is the CPU time of the calling thread (not wall-clock time),
// the least of several measurements. Linear work costs about 8 times as much on the
// larger input, n log n work about 9 to 10 times, quadratic work 64 times; the limit
// lies between, with room for cache effects and a busy machine.

#include <QtGlobal>

#include <gtest/gtest.h>

#include <functional>

namespace tarvel::test {

inline constexpr qsizetype kGrowthFactor = 8;
inline constexpr double kLinearCostRatioLimit = 24.0;

// The cost ratio of large() to small(), each called as often as a measurement needs.
::testing::AssertionResult CostRatioStaysLinear(const std::function<void()>& small, const std::function<void()>& large);

// make(size) builds an input, work(input) is measured on make(n) and make(8n); the
// inputs are built outside the measurement. Use as EXPECT_TRUE(GrowsLinearly(...)).
template <typename Make, typename Work>
::testing::AssertionResult GrowsLinearly(qsizetype n, Make make, Work work)
{
    const auto smallInput = make(n);
    const auto largeInput = make(n * kGrowthFactor);
    return CostRatioStaysLinear([&] { work(smallInput); }, [&] { work(largeInput); });
}

} // namespace tarvel::test
