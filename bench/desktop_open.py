#!/usr/bin/env python3
"""Desktop figures, informational only (never fails on a number): from the tray's "open" to the
main page painted, and the memory of the app with all its web processes once the
declared windows exist, hidden, with their pages loaded.

Run on a display, with a keyring:
  xvfb-run -a scripts/with-keyring python3 bench/desktop_open.py build/release/tarnwick
"""

import json
import os
import select
import subprocess
import sys
import tempfile
import time

WINDOWS = ["main", "bubble", "notch", "review"]
OPEN_TARGET_MS = 300
MEMORY_TARGET_MB = 250

LOADED = """new Promise((resolve) => {
  const done = () => resolve(location.href);
  if (document.readyState === "complete") done();
  else addEventListener("load", done);
})"""

# Answers once the page is visible and two frames were drawn after that.
PAINTED = """new Promise((resolve) => {
  const check = () => document.visibilityState === "visible"
    ? requestAnimationFrame(() => requestAnimationFrame(() => resolve(true)))
    : setTimeout(check, 1);
  check();
})"""


class App:
    def __init__(self, binary, home):
        env = dict(os.environ)
        env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_STATE_HOME=os.path.join(home, "state"))
        env.pop("TARNWICK_SELF_TEST", None)
        self.process = subprocess.Popen([binary, "--stdio"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
        self.buffer = b""
        self.next_id = 0

    def line(self, timeout=30):
        deadline = time.monotonic() + timeout
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.process.stdout], [], [], left)[0]:
                raise TimeoutError("the app went quiet")
            chunk = os.read(self.process.stdout.fileno(), 65536)
            if not chunk:
                raise EOFError("the app ended")
            self.buffer += chunk
        text, self.buffer = self.buffer.split(b"\n", 1)
        return json.loads(text)

    def call(self, message):
        self.next_id += 1
        message["id"] = self.next_id
        self.process.stdin.write((json.dumps(message) + "\n").encode())
        self.process.stdin.flush()
        while True:
            answer = self.line()
            if answer.get("id") == self.next_id:
                return answer

    def wait_for_page(self, window):
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            answer = self.call({"control": "page.eval", "window": window, "js": LOADED})
            if str(answer.get("ok", "")).startswith("tarnwick://localhost/"):
                return
        raise TimeoutError(f"the page of {window} never loaded")

    def visible(self, window):
        answer = self.call({"control": "window.state", "label": window})
        if "ok" not in answer:
            raise RuntimeError(f"no state of {window}: {answer}")
        return answer["ok"]["visible"]

    def hide_main(self):
        """A desktop without a tray host shows the main window at start, and the tray's "open"
        then hides it: the measurement starts from a hidden main window either way."""
        if not self.visible("main"):
            return
        self.call({"control": "tray.click", "item": "open"})
        deadline = time.monotonic() + 30
        while self.visible("main"):
            if time.monotonic() > deadline:
                raise TimeoutError("the main window stayed shown")
            time.sleep(0.05)

    def close(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def memory_mb(root):
    """Memory of `root` and every process below it: resident, and proportional (each shared page
    split among the processes mapping it, so WebKit's libraries are not counted once a process)."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    parents[int(entry)] = int(stat.read().rsplit(")", 1)[1].split()[1])
            except OSError:
                pass
    family, grown = {root}, True
    while grown:
        grown = False
        for pid, parent in parents.items():
            if parent in family and pid not in family:
                family.add(pid)
                grown = True
    totals_kb = {"Rss:": 0, "Pss:": 0}
    for pid in family:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as rollup:
                for line in rollup:
                    field = line.split(maxsplit=1)[0]
                    if field in totals_kb:
                        totals_kb[field] += int(line.split()[1])
        except OSError:
            pass
    return totals_kb["Rss:"] / 1024, totals_kb["Pss:"] / 1024, len(family)


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/release/tarnwick"
    with tempfile.TemporaryDirectory() as home:
        app = App(binary, home)
        try:
            ready = app.line()
            if not ready.get("ready"):
                raise RuntimeError(f"no ready line: {ready}")
            for window in WINDOWS:
                app.wait_for_page(window)
            app.hide_main()
            resident, proportional, processes = memory_mb(app.process.pid)
            started = time.monotonic()
            app.call({"control": "tray.click", "item": "open"})
            painted = app.call({"control": "page.eval", "window": "main", "js": PAINTED})
            open_ms = (time.monotonic() - started) * 1000
            if painted.get("ok") is not True:
                raise RuntimeError(f"the main page did not paint: {painted}")
            if not app.visible("main"):
                raise RuntimeError("the tray's open left the main window hidden")
        finally:
            app.close()
    print(f"tray open -> main page painted: {open_ms:.0f} ms (target {OPEN_TARGET_MS} ms)")
    print(f"memory, app and {processes - 1} child processes: {proportional:.0f} MB proportional, "
          f"{resident:.0f} MB resident (target {MEMORY_TARGET_MB} MB)")


if __name__ == "__main__":
    main()
