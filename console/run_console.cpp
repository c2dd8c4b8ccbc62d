#include "console/run_console.h"

#include <unistd.h>

#include <algorithm>
#include <string>

#include "console/contract.h"
#include "console/write_all.h"

namespace sudoku {

ConsoleDescriptors ConsoleDescriptors::standard() {
  return ConsoleDescriptors{STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO, "/dev/tty", "/dev/lp0"};
}

RunConsole::RunConsole(Profile profile, const ConsoleDescriptors& descriptors)
    : profile_(profile),
      descriptors_(descriptors),
      view_(descriptors.input, descriptors.output, descriptors.controllingTerminal),
      screen_(profile),
      printer_(descriptors.printerDevice),
      keyboard_(profile, view_.terminal().inputFd()),
      textCopy_(descriptors.output, waits_) {
  if (::isatty(descriptors.output) != 1 && reportsOnStandardOutput(profile)) {
    screen_.redirectText([this](std::string_view bytes) { sendText(bytes); });
  }
  // A report that only the screen shows is lost with no terminal at all:
  // it goes to standard error too.
  if (view_.terminal().headless() && !reportsOnStandardOutput(profile)) {
    screen_.copyReports([this](std::string_view text) { reportWithoutScreen(text); });
  }
  screen_.onShow([this](const Screen& shown) { view_.show(shown); });
  screen_.setPrinter([this](std::string_view bytes) { printer_.print(bytes); });
  keyboard_.onPrinterEchoSwitch([this] { screen_.switchPrinterEcho(); });
  keyboard_.onBeforeWait([this] { screen_.showNow(); });
  keyboard_.onResume([this] { view_.resume(screen_); });
  keyboard_.onResize([this] { view_.resize(screen_); });
}

// The terminal shows the screen before each text goes out, so that the
// run's clear-screen comes before a reader of the text shows it on the
// same terminal (sudoku | head) and never wipes it.
void RunConsole::sendText(std::string_view bytes) {
  view_.show(screen_);
  textCopy_.write(bytes);
}

// The report as one line of its own: its line ends (CR LF) go, the words
// stay apart.
void RunConsole::reportWithoutScreen(std::string_view text) const {
  std::string line;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find("\r\n", start), text.size());
    if (end > start) {
      line += line.empty() ? "" : " ";
      line += text.substr(start, end - start);
    }
    start = end + 2;
  }
  if (!line.empty()) {
    writeAll(descriptors_.error, line + "\n");
  }
}

void RunConsole::join(Frame& frame) {
  SUDOKU_REQUIRE(!joined_);
  joined_ = true;
  waits_ = frame.waits();
  frame.setConsoleFlags(::isatty(descriptors_.input) == 1, ::isatty(descriptors_.output) == 1);
  // Start-up steps: the keyboard's, then the console's; end-of-run steps in
  // the opposite order.
  frame.addStartupStep([this] { keyboard_.install(printer_); });
  frame.addStartupStep([this] { view_.start(screen_); });
  // The keyboard's step runs before every statement and in every wait of
  // a file or pipe. The second profile acts on a break there only once at
  // start, and then where text goes to the screen.
  frame.installStatementStep(Keyboard::eventTrigger(), [this] { keyboard_.perStatementStep(); });
  if (!breaksBeforeStatements(profile_)) {
    frame.addStartupStep([this] { keyboard_.actOnPendingBreak(); });
    screen_.onWriteText([this] { keyboard_.actOnPendingBreak(); });
  }
  frame.addEndStep([this] { view_.end(screen_); });
  frame.addEndStep([this] { keyboard_.remove(); });
}

bool RunConsole::reportLoss() const {
  return textCopy_.reportLoss(profileName(profile_), descriptors_.error);
}

}  // namespace sudoku
