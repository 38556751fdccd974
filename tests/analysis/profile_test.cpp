#include "bits.h"
#include "dfa.h"

#include <vector>

TEST(Profile, RunningSumLeftToRight)
{
    // 1e16 + 1 rounds back to 1e16 each time, so a left-to-right sum keeps 1e16 where
    // any pairing of the ones would not.
    const std::vector<double> x = {1e16, 1.0, 1.0, 1.0, -1e16, 0.5};
    std::vector<double> y(x.size());
    cumulative_profile(static_cast<uint32_t>(x.size()), x.data(), y.data());
    const double expected[] = {1e16, 1e16, 1e16, 1e16, 0.0, 0.5};
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_SAME_DOUBLE(expected[i], y[i]) << "at " << i;
}

TEST(Profile, StartsFromPositiveZeroAndPropagatesNonFinite)
{
    // 0.0 + -0.0 is +0.0: the sum starts from +0.0, it does not copy x[0].
    const double x[] = {-0.0, -0.0, INFINITY, -INFINITY, 1.0};
    double y[5];
    cumulative_profile(5, x, y);
    EXPECT_SAME_DOUBLE(0.0, y[0]);
    EXPECT_SAME_DOUBLE(0.0, y[1]);
    EXPECT_SAME_DOUBLE(INFINITY, y[2]);
    EXPECT_TRUE(std::isnan(y[3]));
    EXPECT_TRUE(std::isnan(y[4]));
}

TEST(Profile, EmptySequenceWritesNothing)
{
    double y = 42.0;
    cumulative_profile(0, nullptr, &y);
    EXPECT_SAME_DOUBLE(42.0, y);
}
