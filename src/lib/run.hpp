// The program's assembly: everything main() does.
#pragma once

namespace tickwell {

// Builds the application and runs its event loop; answers the exit status.
int run(int argc, char** argv);

}  // namespace tickwell
