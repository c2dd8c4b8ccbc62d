/* The floor of a whole run: the least a program can do with the files of
 * one. It reads "sudotest.txt", takes its first 81 whole numbers and
 * writes them as "sudoopl.txt" in the solution file's shape (nine rows of
 * "N " cells, each row ended by CR LF), with plain stdio and no checks
 * beyond the calls' own. run_bench times the all-given run against it. */
#include <stdio.h>
#include <stdlib.h>

enum { kCells = 81, kRowCells = 9 };

int main(void) {
  FILE* puzzle = fopen("sudotest.txt", "rb");
  if (puzzle == NULL) {
    return 1;
  }
  char text[4096];
  const size_t length = fread(text, 1, sizeof text - 1, puzzle);
  fclose(puzzle);
  text[length] = '\0';

  char out[kCells * 8 + kRowCells * 2]; /* "-999 " at most per cell */
  size_t used = 0;
  const char* at = text;
  for (int cell = 0; cell < kCells; ++cell) {
    char* end = NULL;
    const long value = strtol(at, &end, 10);
    if (end == at) {
      return 1;
    }
    at = end;
    used += (size_t)snprintf(out + used, sizeof out - used, "%ld ", value % 1000);
    if (cell % kRowCells == kRowCells - 1) {
      out[used++] = '\r';
      out[used++] = '\n';
    }
  }

  FILE* solution = fopen("sudoopl.txt", "wb");
  if (solution == NULL) {
    return 1;
  }
  const int written = fwrite(out, 1, used, solution) == used;
  return fclose(solution) == 0 && written ? 0 : 1;
}
