// Takes the release notes' pictures (scripts/capture-release-pictures runs it):
//
//   capture_release_pictures OUT_DIR   (OUT_DIR/<version>/<name>.png; run under xvfb-run)

#include <fmt/format.h>
#include <fmt/ostream.h>

#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "capture.h"
#include "support/png_size.h"
#include "support/temp_dir.h"

// Runs the capture steps in the order Capture declares them, from starting the signed-in demo
// program through the dictations to quitting. Then it reads back every picture written and prints
// its path and size, failing if a file is not a PNG. A wrong argument count or no DISPLAY exits
// with 2 before anything starts; any thrown error prints its message and exits with 1.
int main(int argc, char** argv) {
  if (argc != 2) {
    fmt::print(stderr, "usage: capture_release_pictures OUT_DIR\n");
    return 2;
  }
  if (!std::getenv("DISPLAY")) {
    fmt::print(stderr, "capture_release_pictures: no display (run it under xvfb-run)\n");
    return 2;
  }
  try {
    tarnwick::release_pictures::Capture capture(argv[1]);
    capture.sign_in();
    capture.save_demo_settings();
    capture.save_demo_words();
    capture.words_page();
    capture.first_dictation();
    capture.transcripts_page();
    capture.quit();
    for (const auto& path : capture.written()) {
      const auto size = tarnwick::testing::png_size(tarnwick::testing::read_file(path));
      if (!size) throw std::runtime_error(path.string() + " is no PNG");
      fmt::print("{}: {}\n", path.string(), fmt::streamed(*size));
    }
  } catch (const std::exception& error) {
    fmt::print(stderr, "capture_release_pictures: {}\n", error.what());
    return 1;
  }
  return 0;
}
