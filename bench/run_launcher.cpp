// Starts one headless run of the executable it is given, in the folder it is
// given, and prints "nanoseconds peak-kilobytes exited-with-0" of that run.
// It exists so that the run is forked from a small process: the peak memory
// that wait4 reports includes whatever the forking process held before the
// exec, and the benchmark itself holds the puzzle sets.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    return 2;
  }
  timespec start{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    if (chdir(argv[2]) != 0) {
      _exit(127);
    }
    execl(argv[1], argv[1], static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) {
    return 1;
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  const long long ns = (end.tv_sec - start.tv_sec) * 1000000000LL + (end.tv_nsec - start.tv_nsec);
  std::printf("%lld %ld %d\n", ns, usage.ru_maxrss, WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return 0;
}
