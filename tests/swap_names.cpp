// The other user of a shared folder, for the tests of the solution file's
// replacement: it puts, as fast as it can and again and again, a link to
// TARGET and then a regular file of its own at NAME in FOLDER, each made
// under a name of its own and renamed over NAME, until SIGTERM comes. Run
// by root with a user number, it becomes that user first.
//
//   swap_names FOLDER NAME TARGET [UID]
//
// On SIGTERM it prints how many times it swapped and ends with status 0.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

volatile sig_atomic_t gStop = 0;

extern "C" void onTerm(int) {
  gStop = 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: swap_names FOLDER NAME TARGET [UID]\n");
    return 2;
  }
  struct sigaction action {};
  action.sa_handler = onTerm;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  if (argc == 5 && ::geteuid() == 0) {
    const auto id = static_cast<uid_t>(std::strtoul(argv[4], nullptr, 10));
    if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0) {
      std::perror("swap_names: setuid");
      return 1;
    }
  }
  const int folder = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    std::perror("swap_names: folder");
    return 1;
  }
  const char* name = argv[2];
  const std::string link = std::string(".") + name + ".swap-link";
  const std::string file = std::string(".") + name + ".swap-file";
  const char bytes[] = "the other user's file\r\n";
  long swaps = 0;
  while (gStop == 0) {
    ::unlinkat(folder, link.c_str(), 0);
    if (::symlinkat(argv[3], folder, link.c_str()) == 0 &&
        ::renameat(folder, link.c_str(), folder, name) == 0) {
      ++swaps;
    }
    const int fd = ::openat(folder, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd >= 0) {
      [[maybe_unused]] const ssize_t put = ::write(fd, bytes, sizeof bytes - 1);
      ::fchmod(fd, 0666);
      ::close(fd);
      if (::renameat(folder, file.c_str(), folder, name) == 0) {
        ++swaps;
      }
    }
  }
  ::unlinkat(folder, link.c_str(), 0);
  ::unlinkat(folder, file.c_str(), 0);
  std::printf("%ld\n", swaps);
  return 0;
}
