#pragma once

namespace tarnwick::testing {

// The keyboard and the active window belong to the whole display, which the tests running at once
// share: a test that presses keys or makes a window active holds its turn for its lifetime, so
// another's keys or active window never land in the middle of it.
class DisplayTurn {
 public:
  DisplayTurn();
  DisplayTurn(const DisplayTurn&) = delete;
  DisplayTurn& operator=(const DisplayTurn&) = delete;
  ~DisplayTurn();

 private:
  int fd_ = -1;
};

}  // namespace tarnwick::testing
