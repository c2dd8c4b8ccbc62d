// The batch modes' random numbers: the same on every machine (pinned draws,
// worked out apart from this code), unbiased in range and order, one stream
// per item.
#include "batch/random.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <numeric>
#include <set>
#include <vector>

namespace sudoku::batch {
namespace {

// Draws computed by a separate implementation of SplitMix64 seeding and
// xoshiro256** from their published descriptions; a compiler, library or
// machine that gives others would give other puzzles for a seed.
TEST(Random, DrawsAreThoseOfXoshiroSeededBySplitMix) {
  Random random(1);
  EXPECT_EQ(random.next(), 0xb3f2af6d0fc710c5u);
  EXPECT_EQ(random.next(), 0x853b559647364ceau);
  EXPECT_EQ(random.next(), 0x92f89756082a4514u);

  Random ranged(1);
  std::vector<std::uint32_t> values;
  for (int i = 0; i < 10; ++i) {
    values.push_back(ranged.below(10));
  }
  EXPECT_EQ(values, (std::vector<std::uint32_t>{7, 5, 5, 3, 6, 1, 0, 3, 8, 5}));

  Random shuffler(7);
  std::array<int, 10> items{};
  std::iota(items.begin(), items.end(), 0);
  shuffler.shuffle(std::span<int>(items));
  EXPECT_EQ(items, (std::array<int, 10>{1, 8, 3, 0, 4, 5, 9, 6, 2, 7}));

  EXPECT_EQ(Random::forItem(1, 0).next(), 0xd540bfc0860bc148u);
  EXPECT_EQ(Random::forItem(1, 1).next(), 0xe3f52a7fc084b5d0u);
}

// Every value of a range about as often as the others (within 10 per cent of
// 2000 draws each): a reduction that misses values, or lands past the end or
// twice as often on some, fails.
TEST(Random, BelowStaysInRangeAndHitsEveryValueEvenly) {
  Random random(20270101);
  for (const std::uint32_t bound : {1u, 2u, 3u, 7u, 9u, 81u}) {
    SCOPED_TRACE(bound);
    std::vector<int> hits(bound, 0);
    const int draws = 2000 * static_cast<int>(bound);
    for (int i = 0; i < draws; ++i) {
      const std::uint32_t value = random.below(bound);
      ASSERT_LT(value, bound);
      ++hits[value];
    }
    for (const int h : hits) {
      EXPECT_GT(h, 1800);
      EXPECT_LT(h, 2200);
    }
  }
  // The largest bounds take the rejection path most often.
  for (int i = 0; i < 1000; ++i) {
    ASSERT_LT(random.below(0xffffffffu), 0xffffffffu);
    ASSERT_LT(random.below(0x80000001u), 0x80000001u);
  }
}

TEST(Random, ShuffleMakesEveryOrderEquallyOften) {
  Random random(5);
  std::map<std::array<int, 3>, int> orders;
  for (int i = 0; i < 6000; ++i) {
    std::array<int, 3> items{0, 1, 2};
    random.shuffle(std::span<int>(items));
    ++orders[items];
  }
  ASSERT_EQ(orders.size(), 6u);
  for (const auto& [order, count] : orders) {
    EXPECT_GT(count, 850);
    EXPECT_LT(count, 1150);
  }
}

// An item's stream depends on the seed and the index alone, and neighbouring
// seeds and indices give unrelated streams (no stream is another's shifted
// by a draw or two).
TEST(Random, ItemStreamsAreTheirOwn) {
  EXPECT_EQ(Random::forItem(3, 9).next(), Random::forItem(3, 9).next());
  std::set<std::uint64_t> draws;
  for (std::uint64_t seed = 0; seed < 4; ++seed) {
    for (std::uint64_t index = 0; index < 64; ++index) {
      Random random = Random::forItem(seed, index);
      for (int i = 0; i < 4; ++i) {
        draws.insert(random.next());
      }
    }
  }
  EXPECT_EQ(draws.size(), 4u * 64u * 4u);
}

}  // namespace
}  // namespace sudoku::batch
