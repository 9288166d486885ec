#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "page_commands/shell_tables.h"
#include "page_commands/typescript.h"

namespace {

bool write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

}  // namespace

// Writes the pages' generated modules (the commands and the shell tables) into the folder named
// by the one argument.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  namespace page_commands = tarnwick::page_commands;
  const std::filesystem::path folder = argv[1];
  const bool commands = write(folder / "commands.ts", page_commands::render_program_module());
  const bool tables =
      write(folder / "shell-tables.ts",
            page_commands::render_shell_tables(page_commands::program_shell_tables()));
  return commands && tables ? 0 : 1;
}
