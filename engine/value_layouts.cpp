#include "engine/value_layouts.h"

#include <bit>

#include "engine/bits.h"

namespace sudoku::SUDOKU_SEARCH_COPY {

namespace {

// A band's choice for a value: in each stack s the column (0 to 2 within the
// stack) of the one place it takes in the band's box there, or 3 where that
// box takes none, two bits a stack (bits 2s and 2s + 1). A set of choices is
// one bit per choice (64).
using Choices = std::uint64_t;
constexpr int kNone = 3;

// The choices whose column in stack s is one of `of[s]` (bit c for column c,
// bit 3 for none).
constexpr Choices product(const std::array<unsigned, 3>& of) {
  Choices first = of[0] & 0xFu;
  Choices two = 0;
  for (unsigned c = 0; c < 4; ++c) {
    if ((of[1] >> c & 1u) != 0) {
      two |= first << (4 * c);
    }
  }
  Choices all = 0;
  for (unsigned c = 0; c < 4; ++c) {
    if ((of[2] >> c & 1u) != 0) {
      all |= two << (16 * c);
    }
  }
  return all;
}

struct LayoutTables {
  // The rows of a band matched to its stacks, row r to stack stackOf[m][r].
  std::array<std::array<std::uint8_t, 3>, 6> stackOf{};
  // The choices with column c in stack s.
  std::array<std::array<Choices, 4>, 3> withColumn{};
  // The third band's column in a stack whose columns `demanded` (bit c) take
  // the value, when the first two take c0 and c1 (kNone for none), or 0xFF
  // when no third makes them all distinct and all demanded columns taken.
  std::array<std::array<std::array<std::uint8_t, 4>, 4>, 8> third{};
};

constexpr LayoutTables makeLayoutTables() {
  LayoutTables t;
  constexpr std::uint8_t kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                          {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (int m = 0; m < 6; ++m) {
    for (int r = 0; r < 3; ++r) {
      t.stackOf[m][r] = kOrders[m][r];
    }
  }
  for (int i = 0; i < 64; ++i) {
    for (int s = 0; s < 3; ++s) {
      t.withColumn[s][i >> (2 * s) & 3] |= Choices{1} << i;
    }
  }
  for (unsigned demanded = 0; demanded < 8; ++demanded) {
    for (unsigned c0 = 0; c0 < 4; ++c0) {
      for (unsigned c1 = 0; c1 < 4; ++c1) {
        const unsigned used0 = c0 == kNone ? 0 : 1u << c0, used1 = c1 == kNone ? 0 : 1u << c1;
        const unsigned left = demanded & ~used0 & ~used1;
        const bool fits =
            (used0 & used1) == 0 && ((used0 | used1) & ~demanded) == 0 && (left & (left - 1)) == 0;
        t.third[demanded][c0][c1] = !fits       ? 0xFF
                                    : left == 0 ? kNone
                                                : static_cast<std::uint8_t>(std::countr_zero(left));
      }
    }
  }
  return t;
}

constexpr LayoutTables kLayoutTables = makeLayoutTables();

constexpr int kFirstColumn = 9, kFirstBox = 18;

}  // namespace

ValueLayouts valueLayouts(const std::array<Nine, 9>& placesByRow, std::uint32_t demanding) {
  ValueLayouts layouts{false, {}};
  // The demanded columns of each stack (bit c for its column c), and how many
  // of its boxes take the value: as many.
  std::array<unsigned, 3> columns{};
  for (int s = 0; s < 3; ++s) {
    columns[s] = demanding >> (kFirstColumn + 3 * s) & 7u;
    const unsigned boxes = (demanding >> (kFirstBox + s) & 1u) +
                           (demanding >> (kFirstBox + 3 + s) & 1u) +
                           (demanding >> (kFirstBox + 6 + s) & 1u);
    if (static_cast<unsigned>(std::popcount(columns[s])) != boxes) {
      return layouts;
    }
  }
  // Per band, the choices of each matching of its demanding rows to its
  // demanding boxes (none where the matching does not fit them) and all of
  // them.
  std::array<std::array<Choices, 6>, 3> byMatching{};
  std::array<Choices, 3> choices{};
  bool full = true;
  for (int band = 0; band < 3; ++band) {
    const unsigned rows = demanding >> (3 * band) & 7u,
                   boxes = demanding >> (kFirstBox + 3 * band) & 7u;
    if (std::popcount(rows) != std::popcount(boxes)) {
      return layouts;
    }
    for (int m = 0; m < 6; ++m) {
      std::array<unsigned, 3> of{1u << kNone, 1u << kNone, 1u << kNone};
      bool fits = true;
      for (int r = 0; r < 3; ++r) {
        const int s = kLayoutTables.stackOf[m][r];
        if ((rows >> r & 1u) == 0) {
          continue;
        }
        fits = fits && (boxes >> s & 1u) != 0;
        of[s] = placesByRow[3 * band + r] >> (3 * s) & columns[s];
      }
      if (fits) {
        byMatching[band][m] = product(of);
        choices[band] |= byMatching[band][m];
      }
    }
    if (choices[band] == 0) {
      return layouts;
    }
    std::array<unsigned, 3> any{};
    for (int s = 0; s < 3; ++s) {
      any[s] = (boxes >> s & 1u) != 0 ? columns[s] : 1u << kNone;
    }
    full = full && choices[band] == product(any);
  }
  // Choices of the three bands that take distinct columns in each stack, all
  // its demanded ones. Where every band can take every column of its boxes,
  // every choice is one of them.
  if (!full) {
    std::array<Choices, 3> kept{};
    for (Choices left0 = choices[0]; left0 != 0; left0 &= left0 - 1) {
      const int i = std::countr_zero(left0);
      std::array<unsigned, 3> after{};
      for (int s = 0; s < 3; ++s) {
        const int c = i >> (2 * s) & 3;
        after[s] = (c == kNone ? columns[s] : columns[s] & ~(1u << c)) | 1u << kNone;
      }
      for (Choices left1 = choices[1] & product(after); left1 != 0; left1 &= left1 - 1) {
        const int j = std::countr_zero(left1);
        int k = 0;
        for (int s = 0; s < 3 && k >= 0; ++s) {
          const std::uint8_t c =
              kLayoutTables.third[columns[s]][i >> (2 * s) & 3][j >> (2 * s) & 3];
          k = c == 0xFF ? -1 : k | c << (2 * s);
        }
        if (k >= 0 && (choices[2] >> k & 1u) != 0) {
          kept[0] |= Choices{1} << i;
          kept[1] |= Choices{1} << j;
          kept[2] |= Choices{1} << k;
        }
      }
    }
    if (kept[0] == 0) {
      return layouts;
    }
    choices = kept;
  }
  layouts.any = true;
  for (int band = 0; band < 3; ++band) {
    for (int m = 0; m < 6; ++m) {
      const Choices kept = byMatching[band][m] & choices[band];
      if (kept == 0) {
        continue;
      }
      for (int r = 0; r < 3; ++r) {
        const int s = kLayoutTables.stackOf[m][r];
        for (int c = 0; c < 3; ++c) {
          if ((kept & kLayoutTables.withColumn[s][c]) != 0) {
            layouts.cellsByRow[3 * band + r] |= Nine(1u << (3 * s + c));
          }
        }
      }
    }
  }
  return layouts;
}

}  // namespace sudoku::SUDOKU_SEARCH_COPY
