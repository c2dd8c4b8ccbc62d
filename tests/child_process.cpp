/*
 * Runs an executable as a child process with pipes on its standard streams. One entry point feeds
 * a whole input and collects output and errors until both end; the other keeps the child open, so
 * that a caller can write, wait for lines and finish in turn. Both fork, put the pipe ends on
 * descriptors 0 to 2 and go through the same exec step. Both wait for the child only after its
 * output has ended, since a child blocked on a full pipe would never exit.
 */
#include "tests/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace sudoku::test {
namespace {

// Never returns: a failed exec shows as exit status 127. The argument pointers borrow from the
// caller's strings, which stay alive until then.
[[noreturn]] void execChild(const std::string& exe, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(exe.c_str()));
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  ::execv(exe.c_str(), argv.data());
  ::_exit(127);
}

// Sets only the value that applies, so the other keeps what the caller put there.
void fillStatus(int status, int& exitStatus, int& endSignal) {
  if (WIFEXITED(status)) {
    exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    endSignal = WTERMSIG(status);
  }
}

}  // namespace

ChildResult runChild(const std::string& exe, const std::vector<std::string>& arguments,
                     const std::string& input, const std::string& directory,
                     const std::function<void()>& inChild) {
  int in[2], out[2], err[2];
  // Close-on-exec leaves the child only the copies made by dup2. Had it also kept the write end of
  // its own input, it would never see that input end.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::signal(SIGPIPE, SIG_DFL);
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) {
      ::_exit(126);
    }
    // Runs in the child after the change of directory and just before exec, so limits or a user
    // set here hold for the executable alone.
    if (inChild) {
      inChild();
    }
    execChild(exe, arguments);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // The test's own writes to a child that stopped reading fail instead of
  // ending the test; the test's own disposition is put back at the end.
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &before);
  ChildResult result;
  std::size_t fed = 0;
  int inFd = in[1];
  // With no input the child reads end of file at once. Otherwise writes must not block: 2000 lines
  // of 82 bytes are 164000 bytes, and a child stuck on its own full output would stop reading
  // them.
  if (input.empty()) {
    ::close(inFd);
    inFd = -1;
  } else {
    ::fcntl(inFd, F_SETFL, O_NONBLOCK);
  }
  bool outOpen = true, errOpen = true;
  char buffer[65536];
  while (outOpen || errOpen) {
    // poll skips a negative descriptor, so an ended stream keeps its place in the array.
    pollfd waits[3] = {
        {outOpen ? out[0] : -1, POLLIN, 0}, {errOpen ? err[0] : -1, POLLIN, 0}, {inFd, POLLOUT, 0}};
    if (::poll(waits, inFd >= 0 ? 3 : 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (waits[i].revents != 0) {
        const ssize_t got = ::read(i == 0 ? out[0] : err[0], buffer, sizeof buffer);
        if (got <= 0) {
          (i == 0 ? outOpen : errOpen) = false;
        } else {
          (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(got));
        }
      }
    }
    if (inFd >= 0 && waits[2].revents != 0) {
      const ssize_t wrote = ::write(inFd, input.data() + fed, input.size() - fed);
      if (wrote > 0) {
        fed += static_cast<std::size_t>(wrote);
      }
      // A refused write drops the rest of the input; reading goes on until both outputs end.
      if (wrote < 0 || fed == input.size()) {
        ::close(inFd);
        inFd = -1;
      }
    }
  }
  if (inFd >= 0) {
    ::close(inFd);
  }
  ::close(out[0]);
  ::close(err[0]);
  ::sigaction(SIGPIPE, &before, nullptr);
  int status = 0;
  ::waitpid(pid, &status, 0);
  fillStatus(status, result.exitStatus, result.endSignal);
  return result;
}

InteractiveChild::InteractiveChild(const std::string& exe,
                                   const std::vector<std::string>& arguments) {
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    execChild(exe, arguments);
  }
  ::close(in[0]);
  ::close(out[1]);
  in_ = in[1];
  out_ = out[0];
}

InteractiveChild::~InteractiveChild() {
  if (pid_ > 0) {
    finish();
  }
}

void InteractiveChild::write(const std::string& bytes) {
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &before);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(in_, bytes.data() + done, bytes.size() - done);
    if (wrote <= 0) {
      break;
    }
    done += static_cast<std::size_t>(wrote);
  }
  ::sigaction(SIGPIPE, &before, nullptr);
}

// Counts lines from the child's start and returns everything read so far, which may be fewer lines
// at the time limit or end of output, or more.
std::string InteractiveChild::readLines(std::size_t lines, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  const auto count = [this] {
    std::size_t n = 0;
    for (const char c : read_) {
      n += c == '\n';
    }
    return n;
  };
  while (count() < lines) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      break;
    }
    pollfd wait{out_, POLLIN, 0};
    // A timeout or an interrupted wait goes back to the deadline check above.
    if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
      continue;
    }
    char buffer[4096];
    const ssize_t got = ::read(out_, buffer, sizeof buffer);
    if (got <= 0) {
      break;
    }
    read_.append(buffer, static_cast<std::size_t>(got));
  }
  return read_;
}

// Closing the input lets a child that reads to the end stop. Remaining output is discarded, and a
// child ended by a signal gives -1.
int InteractiveChild::finish() {
  if (in_ >= 0) {
    ::close(in_);
    in_ = -1;
  }
  char buffer[4096];
  while (::read(out_, buffer, sizeof buffer) > 0) {
  }
  ::close(out_);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  // Keeps the destructor from finishing a second time.
  pid_ = -1;
  int exitStatus = -1, endSignal = 0;
  fillStatus(status, exitStatus, endSignal);
  return exitStatus;
}

}  // namespace sudoku::test
