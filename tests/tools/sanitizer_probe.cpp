// Makes the fault its argument names, so that tests can see how a sanitizer report ends a program:
// "overflow" overflows a signed addition, "heap" reads past a heap block, "race" has two threads
// add to one counter without a lock. Exit status 0 when the fault went unnoticed (a build without
// the sanitizer that looks for it), 3 for bad arguments.
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

int main(int argc, char** argv) {
  if (argc != 2) return 3;
  volatile int one = 1;
  if (std::strcmp(argv[1], "overflow") == 0) {
    volatile int big = INT_MAX;
    std::printf("%d\n", big + one);
    return 0;
  }
  if (std::strcmp(argv[1], "heap") == 0) {
    auto block = std::make_unique<char[]>(8);
    std::printf("%d\n", block[7 + one]);
    return 0;
  }
  if (std::strcmp(argv[1], "race") == 0) {
    int counter = 0;
    std::thread other([&] { counter += one; });
    counter += one;
    other.join();
    std::printf("%d\n", counter);
    return 0;
  }
  return 3;
}
