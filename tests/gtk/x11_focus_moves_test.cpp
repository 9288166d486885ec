// A window's keyboard focus as the app hears it on an X11 desktop: a grab of the keyboard (the
// dictation shortcut's keys held down) does not take it away, a move of the focus does, also while
// the keyboard is grabbed.

#include "shell/gtk/x11_focus_moves.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "shell/gtk/focus_through_grabs.h"

// Last: Xlib defines macros (None, Bool, Status) that the headers above use as names.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace tarnwick::shell::gtk {
namespace {

using Cause = FocusMoveCause;

// One report to the window's focus, and the focus the app is to be told of then, if any.
struct Report {
  // Whether the report comes from the X server, and so goes to server_moved with its cause, or
  // from GTK, and so goes to toolkit_moved, which takes no cause.
  bool from_server;
  // True for the focus coming into the window, false for it leaving.
  bool into;
  Cause cause;
  // The answer the call must give: nullopt where the app is told nothing, as for GTK's focus-out
  // during a grab in the first sequence.
  std::optional<bool> told;
};

// A report from the server. It tells nothing unless `told` is given, so only the reports that must
// tell the app spell it out.
Report server(bool into, Cause cause, std::optional<bool> told = std::nullopt) {
  return {true, into, cause, told};
}
// A report from GTK. Its cause is set to Cause::Focus only to fill the field, since toolkit_moved
// is never given it.
Report toolkit(bool into, std::optional<bool> told = std::nullopt) {
  return {false, into, Cause::Focus, told};
}

// A named run of reports, fed in order to one fresh FocusThroughGrabs.
struct Sequence {
  const char* name;
  std::vector<Report> reports;
};

// The second sequence shows the app is told only once GTK reports, even when the server's grab
// out-and-in come first: by then the grab has settled, so GTK's later out and in tell nothing.
TEST(FocusThroughGrabs, AGrabKeepsTheFocusAndAMoveOfTheFocusTakesIt) {
  const std::vector<Sequence> sequences = {
      {"a shortcut's keys pressed and let go",
       {server(true, Cause::Focus), toolkit(true, true), server(false, Cause::GrabStart),
        toolkit(false), server(true, Cause::GrabEnd), toolkit(true)}},
      {"the server's reports read before GTK's",
       {server(true, Cause::Focus), server(false, Cause::GrabStart), server(true, Cause::GrabEnd),
        toolkit(true, true), toolkit(false), toolkit(true)}},
      {"another window chosen",
       {server(true, Cause::Focus), toolkit(true, true), server(false, Cause::Focus),
        toolkit(false, false)}},
      {"another window chosen while the keys are down, and this one again",
       {server(true, Cause::Focus), toolkit(true, true), server(false, Cause::GrabStart),
        toolkit(false), server(false, Cause::WhileGrabbed, false),
        server(true, Cause::WhileGrabbed), server(true, Cause::GrabEnd), toolkit(true, true)}},
      {"a focus GTK alone knows of (following the pointer)",
       {toolkit(true, true), toolkit(false, false)}},
  };
  for (const auto& sequence : sequences) {
    SCOPED_TRACE(sequence.name);
    // A new tracker for each sequence, since the state one sequence leaves behind would change the
    // answers of the next.
    FocusThroughGrabs focus;
    for (std::size_t i = 0; i < sequence.reports.size(); ++i) {
      SCOPED_TRACE(i);
      const auto& report = sequence.reports[i];
      // Each answer is checked at its own index, so a focus told too early or too late fails at
      // the report where it shows.
      const auto told = report.from_server ? focus.server_moved(report.into, report.cause)
                                           : focus.toolkit_moved(report.into);
      EXPECT_EQ(told, report.told);
    }
  }
}

// The window passed to x11_focus_move as the one watched. Events naming TOPLEVEL + 1 must give no
// move.
constexpr unsigned long TOPLEVEL = 0x400003;
// The opcode passed as the input extension's. An event carrying INPUT_OPCODE + 1 belongs to
// another extension and must be ignored.
constexpr int INPUT_OPCODE = 131;

// A core FocusIn or FocusOut event with only the type, window, mode and detail set; every other
// field stays zero.
XEvent core_focus(int type, int mode, int detail, unsigned long window = TOPLEVEL) {
  XEvent event{};
  event.xfocus.type = type;
  event.xfocus.window = window;
  event.xfocus.mode = mode;
  event.xfocus.detail = detail;
  return event;
}

// An input extension's event as GDK hands it on: its data already read.
struct InputEvent {
  // event.xcookie.data points at this object's own `focus`, so a copy of `event` still reads the
  // original InputEvent, which must outlive it.
  XIFocusInEvent focus{};
  XEvent event{};
  InputEvent(int evtype, int mode, int detail, int opcode = INPUT_OPCODE) {
    focus.evtype = evtype;
    focus.event = TOPLEVEL;
    focus.mode = mode;
    focus.detail = detail;
    event.xcookie.type = GenericEvent;
    event.xcookie.extension = opcode;
    event.xcookie.evtype = evtype;
    event.xcookie.data = &focus;
  }
};

// Grab and ungrab modes read as GrabStart and GrabEnd, NotifyWhileGrabbed as WhileGrabbed, and
// normal moves as Focus; inferior or pointer details, other windows and other extensions give
// nothing.
TEST(X11FocusMove, TheServersFocusEventsOfTheWindowAreReadWithTheirCause) {
  using Move = std::optional<X11FocusMove>;
  struct Case {
    const char* name;
    XEvent event;
    Move move;
  };
  // Declared before `cases` so that the events copied into it still point at live data while the
  // loop runs.
  InputEvent passive_grab(XI_FocusOut, XINotifyPassiveGrab, XINotifyVirtual);
  InputEvent passive_ungrab(XI_FocusIn, XINotifyPassiveUngrab, XINotifyAncestor);
  InputEvent moved_in(XI_FocusIn, XINotifyNormal, XINotifyNonlinear);
  InputEvent within(XI_FocusOut, XINotifyNormal, XINotifyInferior);
  InputEvent another_extension(XI_FocusIn, XINotifyNormal, XINotifyNonlinear, INPUT_OPCODE + 1);
  const std::vector<Case> cases = {
      {"core grab", core_focus(FocusOut, NotifyGrab, NotifyAncestor),
       X11FocusMove{false, FocusMoveCause::GrabStart}},
      {"core ungrab", core_focus(FocusIn, NotifyUngrab, NotifyVirtual),
       X11FocusMove{true, FocusMoveCause::GrabEnd}},
      {"core move while grabbed", core_focus(FocusOut, NotifyWhileGrabbed, NotifyNonlinear),
       X11FocusMove{false, FocusMoveCause::WhileGrabbed}},
      {"core move", core_focus(FocusOut, NotifyNormal, NotifyNonlinearVirtual),
       X11FocusMove{false, FocusMoveCause::Focus}},
      {"core move within the window", core_focus(FocusIn, NotifyNormal, NotifyInferior),
       std::nullopt},
      {"core focus following the pointer", core_focus(FocusIn, NotifyNormal, NotifyPointer),
       std::nullopt},
      {"core move of another window",
       core_focus(FocusIn, NotifyNormal, NotifyNonlinear, TOPLEVEL + 1), std::nullopt},
      {"passive grab", passive_grab.event, X11FocusMove{false, FocusMoveCause::GrabStart}},
      {"passive ungrab", passive_ungrab.event, X11FocusMove{true, FocusMoveCause::GrabEnd}},
      {"move", moved_in.event, X11FocusMove{true, FocusMoveCause::Focus}},
      {"move within the window", within.event, std::nullopt},
      {"another extension's event", another_extension.event, std::nullopt},
  };
  for (const auto& [name, event, move] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(x11_focus_move(event, TOPLEVEL, INPUT_OPCODE), move);
  }
}

}  // namespace
}  // namespace tarnwick::shell::gtk
