#pragma once

namespace tarnwick::shell {
class App;
}

namespace tarnwick::shell::headless {

// The headless control verbs that drive the stand-ins behind focus capture and paste:
// `accessibility.trusted` {"value": bool}; `focus.set` {"pid": int, "bundle": text}: that
// application runs, is frontmost and has a focused field; `clipboard.read` → the text or null.
// A verb whose service is not a stand-in answers an error.
void register_paste_controls(App& app);

}  // namespace tarnwick::shell::headless
