// The start-up benchmark's peer: a program that maps the same shared libraries as the app and
// prints one line, the least any start of the app can cost.
#include <cstdio>

int main() {
  std::puts("usage: zept [options]");
  return 0;
}
