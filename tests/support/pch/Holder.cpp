// The program the test headers are precompiled for; every test program reuses what it built.
int main() {
  return 0;
}
