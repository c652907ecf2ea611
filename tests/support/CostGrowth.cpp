#include "support/CostGrowth.h"

#include <QString>

#include <algorithm>
#include <ctime>
#include <limits>

namespace tarvel::test {

namespace {

// CPU seconds of the small input's calls per measurement; the large input gets
// kGrowthFactor times as much, so that linear work is called equally often on both.
constexpr double kBudget = 0.005;
constexpr int kSmallMeasurements = 5;
constexpr int kLargeMeasurements = 3;

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Calls work until it has used at least budget CPU seconds; the cost of one call.
double costPerCall(const std::function<void()>& work, double budget)
{
    const double start = threadCpuSeconds();
    int calls = 0;
    double used = 0;
    do {
        work();
        ++calls;
        used = threadCpuSeconds() - start;
    } while (used < budget);
    return used / calls;
}

} // namespace

::testing::AssertionResult CostRatioStaysLinear(const std::function<void()>& small, const std::function<void()>& large)
{
    double smallCost = std::numeric_limits<double>::infinity();
    for (int i = 0; i < kSmallMeasurements; ++i)
        smallCost = std::min(smallCost, costPerCall(small, kBudget));
    // A quadratic walk takes 64 times as long on the large input, so it is measured
    // only until one measurement passes.
    double largeCost = std::numeric_limits<double>::infinity();
    for (int i = 0; i < kLargeMeasurements && !(largeCost < kLinearCostRatioLimit * smallCost); ++i)
        largeCost = std::min(largeCost, costPerCall(large, kBudget * kGrowthFactor));

    const double ratio = largeCost / smallCost;
    ::testing::AssertionResult result =
        ratio < kLinearCostRatioLimit ? ::testing::AssertionSuccess() : ::testing::AssertionFailure();
    const auto ms = [](double seconds) { return QString::number(seconds * 1e3, 'g', 3).toStdString(); };
    return result << "the cost grew " << QString::number(ratio, 'f', 1).toStdString() << " times from n to "
                  << kGrowthFactor << "n (" << ms(smallCost) << " ms to " << ms(largeCost)
                  << " ms of CPU time per call); the limit is " << kLinearCostRatioLimit
                  << ", linear work gives about 8, quadratic work 64";
}

} // namespace tarvel::test
