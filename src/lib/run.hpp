#pragma once

namespace kwondorit {

// Builds the shell with its defaults and the generated context, then runs it. On the normal
// path the event loop ends the process and this never returns.
void run();

}  // namespace kwondorit
