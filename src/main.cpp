#include "lib/run.hpp"

// Command-line arguments are not read: they are only recorded for a restart.
int main() {
  kwondorit::run();
  return 0;
}
