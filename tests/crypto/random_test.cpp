#include "crypto/random.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <openssl/rand.h>
#include <set>
#include <thread>

namespace brindlex {
namespace {

using crypto::thread_rng;

// Pearson's statistic of observed counts against equal expectation.
double chi_square(const auto& counts, double total) {
    const double expected = total / static_cast<double>(std::size(counts));
    double sum = 0;
    for (const auto count : counts) {
        const double d = static_cast<double>(count) - expected;
        sum += d * d / expected;
    }
    return sum;
}

TEST(OsRandom, FillsWholeBuffersAndNeverRepeats) {
    std::array<std::uint8_t, 64> a{};
    std::array<std::uint8_t, 64> b{};
    ASSERT_TRUE(crypto::os_random_bytes(a));
    ASSERT_TRUE(crypto::os_random_bytes(b));
    EXPECT_NE(a, b);
    EXPECT_NE(a, (std::array<std::uint8_t, 64>{}));
    EXPECT_TRUE(crypto::os_random_bytes(std::span<std::uint8_t>{}));
    std::vector<std::uint8_t> large(1 << 20);
    ASSERT_TRUE(crypto::os_random_bytes(large));
    EXPECT_GT(std::count(large.begin(), large.end(), 0), 0);
    EXPECT_LT(std::count(large.begin(), large.end(), 0), 2 * (1 << 20) / 256);
    const auto array = crypto::os_random_array<12>();
    ASSERT_TRUE(array);
}

TEST(OsRandom, ErrorTextNamesTheCause) {
    EXPECT_EQ(
        crypto::random_source_error_text({ENOSYS}).rfind("fuente aleatoria del sistema no disponible: ", 0),
        0U);
}

TEST(ThreadRng, UniformBelowStaysInRangeIncludingTheEdges) {
    auto& rng = thread_rng();
    EXPECT_EQ(rng.uniform_below(0), 0U);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(rng.uniform_below(1), 0U);
        EXPECT_LT(rng.uniform_below(2), 2U);
        EXPECT_LT(rng.uniform_below(UINT64_MAX), UINT64_MAX);
        EXPECT_LT(rng.uniform_below(3), 3U);
    }
    // The widest bound draws from (almost) the whole 64-bit range, not from a few values.
    std::set<std::uint64_t> wide;
    for (int i = 0; i < 20; ++i) {
        wide.insert(rng.uniform_below(UINT64_MAX));
    }
    EXPECT_GT(wide.size(), 15U);
}

TEST(ThreadRng, SmallRangesAreEvenlyCovered) {
    auto& rng = thread_rng();
    std::array<int, 10> counts{};
    constexpr int draws = 100'000;
    for (int i = 0; i < draws; ++i) {
        ++counts[rng.uniform_below(10)];
    }
    // 9 degrees of freedom: 60 is exceeded by chance about once in 10^9 runs.
    EXPECT_LT(chi_square(counts, draws), 60.0);
}

TEST(ThreadRng, NoModuloBiasForBoundsNearTwoToThe64) {
    // bound = 3 * 2^62: reducing a 64-bit draw with "%" alone would put half the results below 2^62,
    // where an exact choice puts one third.
    auto& rng = thread_rng();
    const std::uint64_t bound = std::uint64_t{3} << 62;
    constexpr int draws = 30'000;
    int low = 0;
    for (int i = 0; i < draws; ++i) {
        const auto v = rng.uniform_below(bound);
        ASSERT_LT(v, bound);
        low += v < (std::uint64_t{1} << 62) ? 1 : 0;
    }
    const double share = static_cast<double>(low) / draws;
    EXPECT_NEAR(share, 1.0 / 3.0, 0.02);
}

TEST(ThreadRng, ShuffleIsAPermutationAndReachesEveryOrderEvenly) {
    auto& rng = thread_rng();
    std::map<std::array<int, 3>, int> orders;
    constexpr int rounds = 60'000;
    for (int i = 0; i < rounds; ++i) {
        std::array<int, 3> items{0, 1, 2};
        rng.shuffle(std::span<int>(items));
        ++orders[items];
    }
    ASSERT_EQ(orders.size(), 6U); // a shuffle that only makes cycles would miss three of them
    std::vector<int> counts;
    for (const auto& [order, count] : orders) {
        counts.push_back(count);
    }
    EXPECT_LT(chi_square(counts, rounds), 50.0); // 5 degrees of freedom, about 1e-9 by chance

    std::vector<int> many(1000);
    for (int i = 0; i < 1000; ++i) {
        many[i] = i;
    }
    auto shuffled = many;
    rng.shuffle(std::span<int>(shuffled));
    EXPECT_NE(shuffled, many);
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, many);
    std::span<int> none;
    rng.shuffle(none);
}

TEST(ThreadRng, EachThreadHasItsOwnStream) {
    std::array<std::uint8_t, 32> here{};
    std::array<std::uint8_t, 32> there{};
    thread_rng().fill(here);
    std::thread([&] { thread_rng().fill(there); }).join();
    EXPECT_NE(here, there);
    std::array<std::uint8_t, 32> again{};
    thread_rng().fill(again);
    EXPECT_NE(here, again);
    // Draws that cross a refill of the internal buffer stay distinct.
    std::vector<std::uint8_t> a(5000);
    std::vector<std::uint8_t> b(5000);
    thread_rng().fill(a);
    thread_rng().fill(b);
    EXPECT_NE(a, b);
}

// Draws from a generator whose DRBG refuses every request: OpenSSL's test generator, given no
// entropy. Returns only if the draw came back.
void draw_from_a_failing_generator() {
    if (RAND_set_DRBG_type(nullptr, "TEST-RAND", nullptr, nullptr, nullptr) != 1) {
        std::fputs("no test generator\n", stderr);
        return;
    }
    std::array<std::uint8_t, 16> out{};
    thread_rng().fill(out);
}

TEST(ThreadRngDeathTest, AFailingGeneratorEndsTheProcessInsteadOfHandingOutBytes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process, whose DRBGs are not made yet
    EXPECT_DEATH(draw_from_a_failing_generator(), "generador aleatorio no disponible: RAND_priv_bytes");
}

} // namespace
} // namespace brindlex
