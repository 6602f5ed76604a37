#include "lib/run.hpp"

int main(int argc, char** argv) { return tickwell::run(argc, argv); }
