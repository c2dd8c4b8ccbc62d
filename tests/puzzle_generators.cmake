# The puzzles that tests and benchmarks share: the seeded generators, the
# public sets' reader and the prepared state. Included from the top when
# either is built, since the benchmarks' build has no tests.
add_library(puzzle_generators STATIC
  ${CMAKE_CURRENT_LIST_DIR}/climbed_puzzles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/puzzle_generators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_puzzles.cpp)
target_link_libraries(puzzle_generators PUBLIC sudoku_program)
target_compile_definitions(puzzle_generators PRIVATE SUDOKU_PUZZLE_DIR="${SUDOKU_PUZZLE_DIR}")
