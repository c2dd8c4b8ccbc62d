#include "tests/emulated_terminal.h"

#include <vterm.h>

namespace sudoku::test {

namespace {

int colourIndex(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return -1;
  }
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    return colour.indexed.idx;
  }
  return -2;  // an RGB colour: never sent by the program
}

int setTermProp(VTermProp prop, VTermValue* value, void* user) {
  if (prop == VTERM_PROP_CURSORVISIBLE) {
    *static_cast<bool*>(user) = value->boolean != 0;
  }
  return 1;
}

// Only the cursor's visibility is followed; the screen is read on demand.
const VTermScreenCallbacks kCallbacks = [] {
  VTermScreenCallbacks callbacks{};
  callbacks.settermprop = setTermProp;
  return callbacks;
}();

}  // namespace

EmulatedTerminal::EmulatedTerminal(int rows, int columns)
    : rows_(rows), columns_(columns), vt_(vterm_new(rows, columns)) {
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &kCallbacks, &cursorVisible_);
  vterm_screen_reset(screen_, 1);
}

EmulatedTerminal::~EmulatedTerminal() {
  vterm_free(vt_);
}

void EmulatedTerminal::resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vt_, rows, columns);
}

void EmulatedTerminal::feed(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

TermCell EmulatedTerminal::cell(int row, int column) const {
  VTermScreenCell c{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
  return TermCell{c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]),
                  colourIndex(c.fg, true), colourIndex(c.bg, false), c.attrs.blink != 0};
}

// The row as libvterm itself gives it out, in UTF-8: the tests compare what
// the terminal shows with their own expectations, never with the program's
// encoding of its glyphs.
std::string EmulatedTerminal::rowText(int row) const {
  // A row outside the screen holds nothing; libvterm itself would read
  // outside its cells (a test that computes a row from a wrong cursor).
  if (row < 1 || row > rows_) {
    return "";
  }
  std::string text(static_cast<std::size_t>(columns_) * 4, '\0');
  const VTermRect rect{row - 1, row, 0, columns_};
  text.resize(vterm_screen_get_text(screen_, text.data(), text.size(), rect));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

bool EmulatedTerminal::shows(std::string_view text) const {
  for (int row = 1; row <= rows_; ++row) {
    if (rowText(row).find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

int EmulatedTerminal::cursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int EmulatedTerminal::cursorColumn() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

bool EmulatedTerminal::penReset() const {
  const VTermState* state = vterm_obtain_state(vt_);
  VTermValue value;
  for (VTermAttr attr : {VTERM_ATTR_BOLD, VTERM_ATTR_BLINK, VTERM_ATTR_REVERSE,
                         VTERM_ATTR_UNDERLINE, VTERM_ATTR_ITALIC}) {
    vterm_state_get_penattr(state, attr, &value);
    if (value.boolean != 0 && attr != VTERM_ATTR_UNDERLINE) {
      return false;
    }
    if (attr == VTERM_ATTR_UNDERLINE && value.number != 0) {
      return false;
    }
  }
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
  if (!VTERM_COLOR_IS_DEFAULT_FG(&value.color)) {
    return false;
  }
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
  return VTERM_COLOR_IS_DEFAULT_BG(&value.color);
}

bool EmulatedTerminal::wrapsAtLastColumn() {
  const std::string move = "\x1b[1;" + std::to_string(columns_) + "H";
  feed(move + "ab");
  return cell(2, 1).character == U'b';
}

}  // namespace sudoku::test
