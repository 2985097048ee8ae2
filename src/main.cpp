#include "lib/run.hpp"

int main() {
  kwondorit::run();
  return 0;
}
