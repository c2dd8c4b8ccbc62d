/* Prints the first filling of the puzzle in argv[1] (81 cells, '1'-'9' a given, any other
   character empty) as 81 digits, or "none". Build it with
     cc engine_example.c $(pkg-config --cflags --libs sudoku-engine) */
#include <stdio.h>
#include <string.h>
#include <sudoku/engine.h>

int main(int argc, char** argv) {
  const char* line = argc > 1 ? argv[1] : "";
  unsigned char puzzle[SUDOKU_CELLS] = {0}, filling[SUDOKU_CELLS];
  for (size_t i = 0; i < SUDOKU_CELLS && i < strlen(line); ++i)
    puzzle[i] = line[i] >= '1' && line[i] <= '9' ? (unsigned char)(line[i] - '0') : 0;
  if (sudoku_first_filling(puzzle, filling, NULL) != SUDOKU_FOUND) {
    return puts("none") == EOF;
  }
  for (int i = 0; i < SUDOKU_CELLS; ++i) putchar('0' + filling[i]);
  return putchar('\n') == EOF;
}
