#include "engine/relaxation_bound.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace sudoku::SUDOKU_SEARCH_COPY {

namespace {

// Entries and steps of the simplex method below this size count as none.
constexpr double kTiny = 1e-11;
// A refutation keeps this margin below what a filling reaches, relative to it.
constexpr double kMargin = 1e-6;
// Bland's rule takes over after this many steps in a row that gain nothing.
constexpr int kStaleSteps = 32;

// The programme of a grid: shares 0 to shares - 1, bounds 0 to cells - 1 for
// the open cells, then one for each unit and value that two open cells or
// more may take, or that the unit demands (a bound with one place and no
// demand is that cell's own bound already).
struct Programme {
  int cells = 0;
  int demands = 0;
  int bounds = 0;
  std::vector<std::array<int, 4>> boundsOfShare;  // -1: a bound left out
  std::vector<double> gains;                      // 1 + the demanded bounds a share is in

  // What the shares of a filling reach: every open cell and every demand.
  double ofFilling() const { return double(cells + demands); }
};

Programme programmeOf(const std::array<ValueMask, kCells>& valuesOfCell, CellSet open,
                      const std::array<std::uint32_t, kValues>& demanding) {
  // The open cells are counted here, not by cellCount: outside the steps of
  // the search's copies a bit count is the runtime's routine, which the fast
  // copy's steps never call (search.cpp's CopySteps).
  Programme programme;
  std::array<std::array<std::int8_t, kValues>, kUnits> places{};
  for (CellSet cells = open; cells != 0; cells = withoutLowest(cells)) {
    const int cell = firstCell(cells);
    ++programme.cells;
    for (ValueMask left = valuesOfCell[cell]; left != 0; left = ValueMask(left & (left - 1))) {
      const int v = std::countr_zero(left);
      ++places[rowUnit(cell)][v];
      ++places[columnUnit(cell)][v];
      ++places[boxUnit(cell)][v];
    }
  }
  int next = programme.cells;
  std::array<std::array<int, kValues>, kUnits> boundOf{};
  for (int u = 0; u < kUnits; ++u) {
    for (int v = 0; v < kValues; ++v) {
      const bool demanded = (demanding[v] >> u & 1) != 0;
      boundOf[u][v] = places[u][v] >= 2 || demanded ? next++ : -1;
      programme.demands += demanded ? 1 : 0;
    }
  }
  programme.bounds = next;
  int index = 0;
  for (CellSet cells = open; cells != 0; cells = withoutLowest(cells), ++index) {
    const int cell = firstCell(cells);
    const std::array<int, 3> units{rowUnit(cell), columnUnit(cell), boxUnit(cell)};
    for (ValueMask left = valuesOfCell[cell]; left != 0; left = ValueMask(left & (left - 1))) {
      const int v = std::countr_zero(left);
      programme.boundsOfShare.push_back(
          {index, boundOf[units[0]][v], boundOf[units[1]][v], boundOf[units[2]][v]});
      double gain = 1;
      for (const int u : units) {
        gain += (demanding[v] >> u & 1) != 0 ? 1 : 0;
      }
      programme.gains.push_back(gain);
    }
  }
  return programme;
}

// The simplex method on the tableau of the nonbasic columns: row i reads
// basic(i) = rhs[i] - sum over j of at(i, j) * nonbasic(j), the objective
// objective + sum over j of reduced[j] * nonbasic(j). Variables 0 to
// shares - 1 are the shares, shares + i the slack of bound i. Every bound is
// "at most 1", so the slacks make a first basis that fits.
struct Tableau {
  int rows = 0;
  int columns = 0;
  std::vector<double> entries;  // rows x columns, row by row
  std::vector<double> rhs;
  std::vector<double> reduced;
  std::vector<int> basic;     // the variable of each row
  std::vector<int> nonbasic;  // the variable of each column
  std::vector<int> inRow;     // the pivot row's columns with an entry
  double objective = 0;

  double& at(int i, int j) {
    return entries[std::size_t(i) * std::size_t(columns) + std::size_t(j)];
  }

  void reset(const Programme& programme) {
    rows = programme.bounds;
    columns = int(programme.boundsOfShare.size());
    entries.assign(std::size_t(rows) * std::size_t(columns), 0.0);
    for (int j = 0; j < columns; ++j) {
      for (const int bound : programme.boundsOfShare[std::size_t(j)]) {
        if (bound >= 0) {
          at(bound, j) = 1.0;
        }
      }
    }
    rhs.assign(std::size_t(rows), 1.0);
    reduced = programme.gains;
    basic.resize(std::size_t(rows));
    nonbasic.resize(std::size_t(columns));
    for (int j = 0; j < columns; ++j) {
      nonbasic[std::size_t(j)] = j;
    }
    for (int i = 0; i < rows; ++i) {
      basic[std::size_t(i)] = columns + i;
    }
    objective = 0;
  }

  // The column to enter: the greatest gain (Dantzig's rule), or with
  // `bland` the first variable that gains; -1 where none gains.
  int entering(bool bland) const {
    int s = -1;
    double best = kTiny;
    for (int j = 0; j < columns; ++j) {
      const double d = reduced[std::size_t(j)];
      if (d <= kTiny) {
        continue;
      }
      if (bland ? s < 0 || nonbasic[std::size_t(j)] < nonbasic[std::size_t(s)] : d > best) {
        s = j;
        best = d;
      }
    }
    return s;
  }

  // The row to leave for column s: the least ratio, ties to the greatest
  // entry (or with `bland` to the first variable); -1 where none bounds it.
  int leaving(int s, bool bland, double& ratio) {
    int r = -1;
    for (int i = 0; i < rows; ++i) {
      const double a = at(i, s);
      if (a <= kTiny) {
        continue;
      }
      const double q = rhs[std::size_t(i)] / a;
      if (r < 0 || q < ratio - kTiny ||
          (q <= ratio + kTiny &&
           (bland ? basic[std::size_t(i)] < basic[std::size_t(r)] : a > at(r, s)))) {
        r = i;
        ratio = q;
      }
    }
    return r;
  }

  // Swaps the basic variable of row r with the nonbasic one of column s.
  // Only the rows with an entry in column s change, and in them only the
  // columns where row r has one.
  void pivot(int r, int s) {
    const double inverse = 1.0 / at(r, s);
    inRow.clear();
    double* const pivotRow = &at(r, 0);
    for (int j = 0; j < columns; ++j) {
      if (j != s && pivotRow[j] != 0.0) {
        pivotRow[j] *= inverse;
        inRow.push_back(j);
      }
    }
    rhs[std::size_t(r)] *= inverse;
    pivotRow[s] = inverse;
    const double br = rhs[std::size_t(r)];
    // A row with entries in most columns is updated whole, in a loop that
    // the compiler turns into vector instructions.
    const bool whole = inRow.size() * 4 > std::size_t(columns);
    for (int i = 0; i < rows; ++i) {
      double* const row = &at(i, 0);
      const double f = row[s];
      if (i == r || f == 0.0) {
        continue;
      }
      if (whole) {
        for (int j = 0; j < columns; ++j) {
          row[j] -= f * pivotRow[j];
        }
      } else {
        for (const int j : inRow) {
          row[j] -= f * pivotRow[j];
        }
      }
      row[s] = -f * inverse;
      rhs[std::size_t(i)] = std::max(0.0, rhs[std::size_t(i)] - f * br);
    }
    const double f = reduced[std::size_t(s)];
    for (const int j : inRow) {
      reduced[std::size_t(j)] -= f * pivotRow[j];
    }
    reduced[std::size_t(s)] = -f * inverse;
    objective += f * br;
    std::swap(basic[std::size_t(r)], nonbasic[std::size_t(s)]);
  }
};

// Solves the programme and leaves in `weights` the duals of its last
// tableau, one per bound. False where there is nothing to refute (the shares
// reach a filling's sum) or the method gave up (too many steps, or its
// arithmetic slipped).
bool solveProgramme(const Programme& programme, Tableau& tableau, std::vector<double>& weights) {
  tableau.reset(programme);
  const double full = programme.ofFilling() * (1.0 - kMargin);
  const int mostSteps = 8 * (tableau.rows + tableau.columns);
  int stale = 0;
  for (int step = 0;; ++step) {
    if (tableau.objective >= full || step == mostSteps) {
      return false;
    }
    const bool bland = stale > kStaleSteps;
    const int s = tableau.entering(bland);
    if (s < 0) {
      break;
    }
    double ratio = 0;
    const int r = tableau.leaving(s, bland, ratio);
    if (r < 0) {
      return false;  // unbounded, which bounds of at most 1 rule out
    }
    stale = ratio > kTiny ? 0 : stale + 1;
    tableau.pivot(r, s);
  }
  weights.assign(std::size_t(programme.bounds), 0.0);
  for (int j = 0; j < tableau.columns; ++j) {
    const int variable = tableau.nonbasic[std::size_t(j)];
    if (variable >= tableau.columns) {
      weights[std::size_t(variable - tableau.columns)] =
          std::max(0.0, -tableau.reduced[std::size_t(j)]);
    }
  }
  return true;
}

// The solver's memory, kept from call to call: a programme of about two
// hundred bounds and shares takes a third of a megabyte.
struct Workspace {
  Tableau tableau;
  std::vector<double> weights;
};

}  // namespace

RelaxationBound relaxationBound(const std::array<ValueMask, kCells>& valuesOfCell, CellSet open,
                                const std::array<std::uint32_t, kValues>& demanding) {
  const Programme programme = programmeOf(valuesOfCell, open, demanding);
  RelaxationBound bound{programme.ofFilling(), programme.ofFilling()};
  thread_local Workspace workspace;
  if (programme.boundsOfShare.empty() ||
      !solveProgramme(programme, workspace.tableau, workspace.weights)) {
    return bound;
  }
  const std::vector<double>& weights = workspace.weights;
  // The smallest cover of a share by the weights, per unit of its gain.
  double cover = 1e300;
  for (std::size_t j = 0; j < programme.boundsOfShare.size(); ++j) {
    double covered = 0;
    for (const int b : programme.boundsOfShare[j]) {
      covered += b >= 0 ? weights[std::size_t(b)] : 0.0;
    }
    cover = std::min(cover, covered / programme.gains[j]);
  }
  if (!(cover > kTiny)) {
    return bound;
  }
  double sum = 0;
  for (const double weight : weights) {
    sum += weight;
  }
  bound.most = std::min(bound.most, sum / cover);
  return bound;
}

bool relaxationRefutes(const std::array<ValueMask, kCells>& valuesOfCell, CellSet open,
                       const std::array<std::uint32_t, kValues>& demanding) {
  const RelaxationBound bound = relaxationBound(valuesOfCell, open, demanding);
  return bound.most < bound.filling * (1.0 - kMargin);
}

}  // namespace sudoku::SUDOKU_SEARCH_COPY
