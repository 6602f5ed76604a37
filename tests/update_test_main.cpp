// The update suite's executables: the window linked in directly rather than
// built in as a module, so one target can carry its own update settings.
#include "lib/run.hpp"

int main(int argc, char** argv) { return tickwell::run(argc, argv); }
