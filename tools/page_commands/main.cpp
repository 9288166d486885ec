#include <cstdio>
#include <fstream>

#include "page_commands/typescript.h"

// Writes the pages' command module to the file named by the one argument, or to standard output.
int main(int argc, char** argv) {
  const auto module = tarnwick::page_commands::render_program_module();
  if (argc < 2) {
    std::fputs(module.c_str(), stdout);
    return 0;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << module;
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
