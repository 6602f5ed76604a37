// The window side of the program (GTK, WebKitGTK and the embedded page) as a
// module that the executable loads only to start the app: the command line
// then never pays for loading the toolkit, which takes longer than its work.
#include "lib/run.hpp"

extern "C" __attribute__((visibility("default"))) int tickwell_run_window(int argc, char** argv) {
  return tickwell::run(argc, argv);
}
