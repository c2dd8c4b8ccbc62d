#include "tests/climbed_puzzles.h"

#include <cstdint>
#include <initializer_list>
#include <span>

namespace sudoku::test {

namespace {

// One climb: puzzle `index` of the sweep with seed `seed`, and the steps its
// climb (seed `climbSeed`) kept.
struct Climb {
  std::uint64_t seed;
  std::uint64_t index;
  std::uint64_t climbSeed;
  std::initializer_list<std::uint64_t> kept;
};

// The slowest climbs of distinct givens (the twelve-given puzzle that a climb
// on an earlier search took to 0.2 s is the corpus's and the benchmark's
// own); the rest from `sparse_sweep --seed 1 --puzzles 10000000 --climb
// 1000000 --climbers 12` (0.5 ms and less).
const Climb kDistinctClimbs[] = {
    // From `sparse_sweep --seed 2 --puzzles 10000000 --climb 2000000
    // --climbers 24`: 8.6 ms until the matching grid weighed the values
    // of units with few open cells.
    {2, 2146530, 2001, {204,   933,   1075,  1077,  1094,  1201,  1274,  1469,  1616,  1776,  1848,
                        1874,  2515,  2814,  2850,  3008,  3137,  3594,  3630,  3657,  3664,  3687,
                        3992,  5631,  5855,  5861,  5889,  6553,  6562,  7850,  8220,  8917,  8928,
                        9894,  10321, 10326, 10422, 10475, 10480, 10520, 10542, 10545, 10568, 11471,
                        11545, 11644, 12879, 12903, 13596, 13994, 14106, 14415, 14487, 14879, 14907,
                        48268, 48540, 48791, 49666, 73191, 73270, 73337}},
    {1, 4954675, 1001, {269}},
    {1, 5811572, 1004, {7,    30,   33,   97,    212,   1272,  1493,  2573,
                        2634, 2831, 2843, 3285,  3354,  3422,  3822,  5122,
                        6219, 6606, 6813, 12133, 19516, 35429, 39459, 82606}},
    {1, 2661208, 1008, {7, 161, 346, 367, 373, 409, 451, 3364, 3444, 6921, 7253, 7807, 30755}},
    {1,
     4447085,
     1007,
     {39, 44, 61, 85, 90, 98, 109, 628, 633, 1978, 2811, 3143, 3938, 4683, 36523, 38016, 40355,
      45293}},
    {1,
     7108398,
     1002,
     {3, 13, 17, 41, 246, 613, 754, 1416, 6068, 10182, 10186, 10484, 10673, 12321, 40977, 76149}},
};

// From `sparse_sweep --kind odd --seed 1` climbs: the first took a search of
// 9 s, before a unit that need not take a value was split on where it does
// (5 ms since); the second took over a second on a trial of its walk without
// a filling, and the third (which has none) 2 s, until the counts over a
// band's or stack's lines and boxes (about 1.5 ms each since). The fourth,
// from `--puzzles 1000000 --climb 2400 --climbers 8`, takes about 0.25 s:
// its walk's trials without a filling need a count over a row, two columns
// and three boxes at once, which those counts do not weigh. The last two,
// from `--puzzles 10000000 --climb 24000 --climbers 12`, take about 1.5 s
// (a trial of its walk with a filling that the count of one does not reach
// for 346,000 steps) and 0.12 s. The last three (the first from `--climb
// 12000 --climbers 5`, the others from `--climb 120000 --climbers 12`)
// climbed on the search with the piece counts, which costs them turns:
// about 0.23, 1.1 and 0.7 s, and 0.13, 0.26 and 0.4 s since the walk's
// checks race two methods, not three.
const Climb kOddClimbs[] = {
    {1, 145275, 1000, {11, 23, 25, 26, 28, 36}},
    {1, 812975, 1002, {6, 7, 8, 9, 14, 18, 21, 64, 67, 69, 238, 309, 316, 317, 326, 339, 342, 346}},
    {1, 337257, 1001, {5, 13, 18, 85, 100, 110, 113, 117, 164, 167, 176, 201, 205, 207}},
    {1, 812975, 1003, {1, 6, 27, 28, 29, 32, 58, 80, 137, 140, 146, 194, 198}},
    {1, 9571481, 1002, {2, 4, 11, 17}},
    {1, 3646507, 1001, {1,   5,   19,  120, 203, 300, 389,  474,  483,  487,  493,  502,  526, 536,
                        559, 687, 804, 826, 833, 859, 1091, 1917, 1930, 2088, 2119, 2121, 2269}},
    {1, 5916500, 1000, {1,    11,   98,   116,  266,  360,  401,  479,  703,
                        765,  941,  1350, 1373, 1470, 1496, 1680, 1790, 1860,
                        1902, 1913, 1922, 1991, 2171, 2175, 2205, 2241, 2250}},
    {1, 9571481, 1007, {0, 3, 12, 29, 30, 32, 33, 1306, 1318}},
    {1, 5790615, 1010, {12,   28,   48,   212,  216,  249,  296,  319,  322,  324,  337,
                        481,  513,  608,  622,  785,  959,  1523, 1744, 1758, 2630, 2914,
                        2925, 3157, 3177, 3208, 3209, 3245, 3258, 3268, 3300, 3305, 3312,
                        3313, 3351, 3920, 4049, 4135, 4166, 4198, 4237, 4276, 4588, 4680,
                        4710, 4767, 4814, 4873, 4900, 5061, 5093, 5102, 5162, 5264, 5283,
                        5361, 5371, 5430, 5622, 5639, 6437, 6460, 6461, 6463, 6466, 6491,
                        6493, 6506, 6511, 6520, 6537, 6540, 6596, 6608, 6613}},
    // From the same climb, --climb 20000 --cap-ms 100, on the search that
    // probes its odd checks: its slowest (65 ms). And one that capped at
    // 100 ms on the search before it.
    {1, 812975, 1003, {6, 12, 22, 27, 49, 93, 110, 113, 329}},
    {1, 337257, 1003, {28,  49,  52,  68,  160, 212, 213, 243, 254, 272, 278, 279,
                       331, 371, 373, 386, 572, 664, 665, 670, 674, 743, 746, 759,
                       806, 807, 809, 812, 813, 822, 849, 881, 885, 893, 977}},
    // From `--puzzles 10000000 --climb 20000 --climbers 12 --cap-ms 100` on
    // the search before the probes, each climb to the cap or near it (0.24,
    // 0.1, 0.06 and 0.05 s then), and one from the same command on a search
    // that filled a band's pieces and placed each value (0.5 s there).
    {1, 8892853, 1009, {4, 12, 16, 45, 50, 59, 71, 80, 83}},
    {1, 5916500, 1000, {1,    11,   98,   116,  266,  300,  311,  350, 360,  366,
                        479,  634,  653,  656,  810,  984,  989,  991, 1046, 1127,
                        1185, 1297, 1376, 1391, 1405, 1442, 1452, 1455}},
    {1, 5916500, 1002, {1, 78, 145, 148, 180, 209, 220, 227, 234, 247, 266, 1120, 1378}},
    {1,
     8633715,
     1011,
     {0, 7, 12, 20, 35, 48, 57, 66, 81, 102, 154, 222, 229, 262, 343, 365, 385, 1372}},
    {1, 9571481, 1002, {2, 4, 13, 23, 41, 79, 183, 238, 241, 250, 252}},
    // The slowest of two runs of `--puzzles 10000000 --climb 1000000
    // --climbers 12 --cap-ms 1000 --threads 4` on the search with carried
    // probes and weighted splits (the first 9.9 ms in its run, the others
    // 34, 16 and 16 ms in the other, four searches at once): about 5.9,
    // 8.8, 4.0 and 3.4 ms alone, and 5.9, 6.8, 3.9 and 3.3 ms since the
    // odd search in reading order leaves the band fills out.
    {1, 3568974, 1001, {2, 13, 20, 33, 35, 346, 7792, 7836}},
    {1, 5916500, 1000, {11,    37,    44,    567,   600,   616,   641,   1433,  1635,
                        2081,  2135,  2171,  2350,  17349, 20762, 21508, 21572, 24347,
                        30535, 30873, 33488, 34122, 34245, 34791, 65902, 66036, 66038}},
    {1, 6466845, 1005, {3,   12,  13,  22,   28,   49,   147,  151,   178,   211,
                        252, 483, 977, 1238, 1868, 4055, 5626, 46029, 46176, 46178}},
    {1,
     7994026,
     1007,
     {0, 3, 444, 459, 482, 757, 887, 1002, 1352, 1573, 1586, 1678, 1885, 1903, 2066, 2131, 2185,
      2343, 2374}},
    // From short climbs (`--puzzles 1000000 --climb 3000` and `--climb
    // 12000 --climbers 4 --cap-ms 300`) on the search with the one-turn
    // counts with the probed rules: 19.6 and 22.4 ms there, 9.4 and 13 ms
    // once the count goes first in a check and the whole puzzle's probed
    // count no longer probes below its grid.
    {1, 812975, 1002, {6,   9,   25,  47,  52,  58,  64,  67,  75,  92,  95, 191,
                       227, 284, 285, 286, 326, 393, 413, 433, 542, 579, 585}},
    {1, 812975, 1003, {1,    5,    6,    22,   107,  388,  541,  566,  820,
                       853,  941,  998,  1055, 1201, 1212, 1223, 1232, 1249,
                       1262, 1440, 1673, 1822, 1869, 1951, 2010, 2714}},
};

}  // namespace

std::vector<Givens> climbedPuzzles(SweepKind kind) {
  const std::span<const Climb> climbs = kind == SweepKind::distinct
                                            ? std::span<const Climb>(kDistinctClimbs)
                                            : std::span<const Climb>(kOddClimbs);
  std::vector<Givens> puzzles;
  for (const Climb& c : climbs) {
    puzzles.push_back(
        climbedPuzzle(kind, c.seed, c.index, c.climbSeed, {c.kept.begin(), c.kept.end()}));
  }
  return puzzles;
}

}  // namespace sudoku::test
