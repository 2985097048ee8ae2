#include "lib/run.hpp"

namespace kwondorit {

void run() {}

}  // namespace kwondorit
