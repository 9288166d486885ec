// The program started as `scripts/run --headless` starts it where no desktop session bus is (a
// server, a container, an ssh login): through scripts/with-keyring, whose keyring holds the
// history's key and the sign-in. What one start leaves, the next ones find.

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "support/account_service_stub.h"
#include "support/eventually.h"
#include "support/headless_calls.h"
#include "support/headless_process.h"
#include "support/shell_command.h"
#include "support/temp_dir.h"
#include "support/wav_files.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HeadlessProcess;

using testing::is_state;

// The program on `home` as scripts/run starts it, without the session bus the tests run on.
HeadlessProcess::Options as_scripts_run(const fs::path& home, const std::string& api_base) {
  auto options = HeadlessProcess::on_home(
      home, {HeadlessProcess::build_program(), "--headless", "--api-base", api_base});
  options.binary = std::string(TARNWICK_SOURCE_DIR) + "/scripts/with-keyring";
  options.env["DBUS_SESSION_BUS_ADDRESS"] = std::nullopt;
  return options;
}

// Whether the program came up and takes calls.
bool started(HeadlessProcess& app) {
  return testing::is_ready_line(
      app.wait_for([](const json& line) { return line.contains("ready"); }));
}

// Signs in by e-mail link, as the link in the mail would complete it.
void sign_in(testing::HeadlessCalls& calls, const testing::AccountServiceStub& stub) {
  calls.invoke("request_sign_in_link", {{"email", "ada@example.com"}, {"name", "Ada"}});
  const auto link = stub.last_sign_in_link();
  ASSERT_TRUE(link);
  calls.invoke("sign_in_complete",
               {{"callbackUrl", fmt::format("tarnwick://auth/callback?code={}&state={}", link->code,
                                            link->state)}});
}

// Dictates `speech` from the shortcut's press until the app is idle again.
void dictate(HeadlessProcess& app, testing::HeadlessCalls& calls, const fs::path& speech) {
  const auto readings = testing::level_readings_for(speech);
  calls.control("microphone.feed", {{"wav", speech.string()}});
  calls.press_shortcut();
  std::size_t heard = 0;
  ASSERT_TRUE(app.wait_for([&](const json& line) {
    if (line.value("event", json()) == "audio-level") ++heard;
    return heard >= readings;
  })) << app.stderr_text();
  const auto before_stop = app.seen().size();
  calls.press_shortcut();
  const auto idle = [](const json& line) { return is_state(line, "idle"); };
  ASSERT_TRUE(std::any_of(app.seen().begin() + static_cast<std::ptrdiff_t>(before_stop),
                          app.seen().end(), idle) ||
              app.wait_for(idle))
      << app.stderr_text();
}

// `command` (a shell command line) run through scripts/with-keyring as scripts/run runs the
// program, on `home`, with `environment` (assignments) besides; what it and the script said, errors
// too.
testing::ShellCommandResult with_keyring(const fs::path& home, const std::string& command,
                                         const std::string& environment = "") {
  return testing::run_shell_command(fmt::format(
      "env -u DBUS_SESSION_BUS_ADDRESS -u TARNWICK_KEYRING_PASSWORD HOME='{}' XDG_DATA_HOME='{}' "
      "XDG_STATE_HOME='{}' {} timeout 120 '{}/scripts/with-keyring' {} 2>&1",
      home.string(), (home / "data").string(), (home / "state").string(), environment,
      TARNWICK_SOURCE_DIR, command));
}

// The keyring folder scripts/with-keyring keeps on `home`.
fs::path kept_keyring(const fs::path& home) {
  return home / "data" / "com.brisendal.tarnwick.keyring";
}

// Whether the last run on the keyring in `keyring` has ended: its daemon holds the keyring's lock
// for as long as it runs, which may be a moment beyond the run.
bool keyring_released(const fs::path& keyring) {
  const int lock = ::open((keyring / "lock").c_str(), O_RDONLY | O_CLOEXEC);
  if (lock < 0) return false;
  const bool released = testing::eventually([&] { return ::flock(lock, LOCK_EX | LOCK_NB) == 0; });
  ::close(lock);
  return released;
}

// Every entry under `folder` by path: files by their size and a digest of their bytes, links by
// their targets, folders.
std::map<std::string, std::string> contents_of(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const auto name = fs::relative(entry.path(), folder).string();
    if (entry.is_symlink()) {
      contents[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      contents[name] = "folder";
    } else {
      const auto bytes = testing::read_file(entry.path());
      contents[name] =
          fmt::format("{} bytes, digest {:x}", bytes.size(), std::hash<std::string>{}(bytes));
    }
  }
  return contents;
}

// Writes `count` bytes over `file` from `offset` on, as a crash or a full disk can leave a file.
void change_bytes(const fs::path& file, std::uintmax_t offset, std::size_t count) {
  std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
  stream.seekp(static_cast<std::streamoff>(offset));
  const std::string changed(count, '\x5a');
  stream.write(changed.data(), static_cast<std::streamsize>(changed.size()));
}

// Whether any file under `folder` is a copy set aside as unreadable.
bool any_set_aside(const fs::path& folder) {
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().filename().string().find(".unreadable") != std::string::npos) return true;
  }
  return false;
}

TEST(KeptKeyring, ThreeStartsWithoutASessionBusKeepTheHistoryAndTheSignIn) {
  testing::TempDir home;
  testing::TempDir sounds;
  testing::AccountServiceStub stub;
  const auto speech = testing::make_speech_wav(sounds.path());
  const auto keyring = home / "data" / "com.brisendal.tarnwick.keyring";
  {
    HeadlessProcess first(as_scripts_run(home.path(), stub.base_url()));
    testing::HeadlessCalls calls(first);
    ASSERT_TRUE(started(first)) << first.stderr_text();
    ASSERT_NO_FATAL_FAILURE(sign_in(calls, stub));
    ASSERT_NO_FATAL_FAILURE(dictate(first, calls, speech));
    first.close_input();
    ASSERT_EQ(first.wait_exit(), 0) << first.stderr_text();
  }
  EXPECT_TRUE(fs::is_regular_file(keyring / "keyrings" / "login.keyring"));
  EXPECT_EQ(static_cast<unsigned>(fs::status(keyring).permissions() & fs::perms::all), 0700u);

  for (const int start : {2, 3}) {
    SCOPED_TRACE(fmt::format("start {}", start));
    HeadlessProcess later(as_scripts_run(home.path(), stub.base_url()));
    testing::HeadlessCalls calls(later);
    ASSERT_TRUE(started(later)) << later.stderr_text();
    const auto history = calls.invoke("get_transcript_history", {{"limit", 10}, {"offset", 0}});
    ASSERT_EQ(history["total"], 1) << history.dump();
    EXPECT_EQ(history["items"][0]["finalText"], "hello world");
    const auto status = calls.invoke("get_auth_status");
    EXPECT_EQ(status["kind"], "signedIn") << status.dump();
    EXPECT_EQ(status["email"], "ada@example.com");
    later.close_input();
    ASSERT_EQ(later.wait_exit(), 0) << later.stderr_text();
  }
  EXPECT_FALSE(any_set_aside(home.path()));

  // The keyring daemon holds the keyring's lock for as long as it runs: the last run's ended too.
  EXPECT_TRUE(keyring_released(keyring));
}

// A keyring file the keyring daemon cannot read would have it make a new, empty keyring beside it,
// and the program would set the history aside for want of its key, at this run and every later one.
// The run stops before the program starts, says which file and what to do, and changes nothing.
// A keyring folder that is gone is made anew.
TEST(KeptKeyring, AKeyringThatCannotBeReadStopsTheRunBeforeTheProgramAndChangesNothing) {
  testing::TempDir first_home;
  testing::AccountServiceStub stub;
  {
    HeadlessProcess first(as_scripts_run(first_home.path(), stub.base_url()));
    testing::HeadlessCalls calls(first);
    ASSERT_TRUE(started(first)) << first.stderr_text();
    ASSERT_NO_FATAL_FAILURE(sign_in(calls, stub));
    first.close_input();
    ASSERT_EQ(first.wait_exit(), 0) << first.stderr_text();
  }
  ASSERT_TRUE(keyring_released(kept_keyring(first_home.path())));
  const auto keyring_file = fs::path("keyrings") / "login.keyring";
  const auto size = fs::file_size(kept_keyring(first_home.path()) / keyring_file);

  struct Damage {
    std::string name;
    std::function<void(const fs::path&)> apply;
  };
  const Damage damages[] = {
      {"cut to 0 bytes", [](const fs::path& file) { fs::resize_file(file, 0); }},
      {"its first 80 bytes changed", [](const fs::path& file) { change_bytes(file, 0, 80); }},
      {"80 bytes changed in its middle",
       [&](const fs::path& file) { change_bytes(file, size / 2 - 40, 80); }},
      {"its last 80 bytes changed",
       [&](const fs::path& file) { change_bytes(file, size - 80, 80); }},
  };
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.name);
    testing::TempDir home;
    fs::copy(first_home.path(), home.path(),
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    const auto file = kept_keyring(home.path()) / keyring_file;
    damage.apply(file);
    const auto before = contents_of(home.path());

    HeadlessProcess run(as_scripts_run(home.path(), stub.base_url()));
    EXPECT_FALSE(started(run));
    run.close_input();
    EXPECT_NE(run.wait_exit(), 0);
    const auto said = run.stderr_text();
    EXPECT_NE(said.find(file.string()), std::string::npos) << said;
    EXPECT_NE(said.find("from a backup"), std::string::npos) << said;
    ASSERT_TRUE(keyring_released(kept_keyring(home.path())));
    EXPECT_EQ(contents_of(home.path()), before);
  }

  fs::remove_all(kept_keyring(first_home.path()));
  HeadlessProcess anew(as_scripts_run(first_home.path(), stub.base_url()));
  ASSERT_TRUE(started(anew)) << anew.stderr_text();
  anew.close_input();
  ASSERT_EQ(anew.wait_exit(), 0) << anew.stderr_text();
  EXPECT_TRUE(fs::is_regular_file(kept_keyring(first_home.path()) / keyring_file));
  EXPECT_EQ(static_cast<unsigned>(fs::status(kept_keyring(first_home.path())).permissions() &
                                  fs::perms::all),
            0700u);
}

// The keyring folder is used only when it is a folder of the user's that no one else can write
// into: one that is not is refused before anything is opened in it, or made the user's alone when
// it is the user's own; its lock is never opened through a link, nor emptied.
TEST(KeptKeyring, AKeyringFolderIsUsedOnlyWhenItIsTheUsersAlone) {
  struct Case {
    std::string name;
    // Makes the keyring folder `keyring` on the test's `home`.
    std::function<void(const fs::path& keyring, const fs::path& home)> make;
    bool runs;
    std::string says;
    // Checks what the run left, the folder and what is around it.
    std::function<void(const fs::path& keyring, const fs::path& home)> check;
  };
  const std::string precious = "a file of the user's, 37 bytes long.\n";
  const Case cases[] = {
      {"a link to a folder elsewhere",
       [](const fs::path& keyring, const fs::path& home) {
         fs::create_directory(home / "elsewhere");
         fs::create_directory_symlink(home / "elsewhere", keyring);
       },
       false, "is not a folder",
       [](const fs::path&, const fs::path& home) {
         EXPECT_TRUE(fs::is_empty(home / "elsewhere"));
       }},
      {"open to everyone",
       [](const fs::path& keyring, const fs::path&) {
         fs::create_directory(keyring);
         fs::permissions(keyring, fs::perms::all);
       },
       true, "yours alone now",
       [](const fs::path& keyring, const fs::path&) {
         EXPECT_EQ(static_cast<unsigned>(fs::status(keyring).permissions() & fs::perms::all),
                   0700u);
       }},
      {"its lock a link to a file elsewhere",
       [&](const fs::path& keyring, const fs::path& home) {
         fs::create_directory(keyring);
         fs::permissions(keyring, fs::perms::owner_all);
         std::ofstream(home / "precious") << precious;
         fs::create_symlink(home / "precious", keyring / "lock");
       },
       false, "is a link",
       [&](const fs::path& keyring, const fs::path& home) {
         EXPECT_EQ(testing::read_file(home / "precious"), precious);
         EXPECT_FALSE(fs::exists(keyring / "keyrings"));
       }},
      {"another user's",
       [](const fs::path& keyring, const fs::path&) {
         fs::create_directory(keyring);
         fs::permissions(keyring, fs::perms::owner_all);
         // Only the superuser can give a folder away; anyone else finds none such of their own.
         if (::geteuid() == 0) {
           ASSERT_EQ(::chown(keyring.c_str(), 65534, 65534), 0);
         }
       },
       ::geteuid() != 0, ::geteuid() == 0 ? "belongs to another user" : "",
       [](const fs::path& keyring, const fs::path&) {
         if (::geteuid() == 0) {
           EXPECT_TRUE(fs::is_empty(keyring));
         }
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir home;
    const auto keyring = kept_keyring(home.path());
    fs::create_directories(keyring.parent_path());
    ASSERT_NO_FATAL_FAILURE(c.make(keyring, home.path()));
    const auto run = with_keyring(home.path(), "sh -c 'echo the command ran'");
    EXPECT_EQ(run.succeeded, c.runs) << run.output;
    EXPECT_EQ(run.output.find("the command ran") != std::string::npos, c.runs) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    if (c.runs) {
      EXPECT_TRUE(keyring_released(keyring));
    }
    c.check(keyring, home.path());
  }
}

// The keyring's password is given to the command that unlocks the keyring, and to no process of
// the run: not the session bus and what it starts, nor the keyring daemon, nor the command.
TEST(KeptKeyring, ThePasswordIsInTheEnvironmentOfNoProcessOfTheRun) {
  testing::TempDir home;
  const auto secret = fmt::format("keyring-password-{}-{}", ::getpid(),
                                  std::chrono::steady_clock::now().time_since_epoch().count());
  // Run as the command: looks through every process but with-keyring and what started it (the
  // password's giver), printing those whose environment holds the password, and the bus and the
  // keyring daemon of the run when it finds them, so that a look at nothing does not pass.
  const auto scan = home / "scan";
  std::ofstream(scan) << R"scan(
secret=$1 keyring=$2
parent_of() {
  local line
  while read -r line; do
    [[ $line == PPid:* ]] && echo $((${line#PPid:}))
  done 2>/dev/null <"/proc/$1/status"
}
session=$PPID
givers=" "
p=$(parent_of "$session")
while [ -n "$p" ] && [ "$p" -gt 0 ]; do givers+="$p "; p=$(parent_of "$p"); done
for dir in /proc/[0-9]*; do
  pid=${dir#/proc/}
  [[ $givers == *" $pid "* ]] && continue
  mapfile -d '' -t environment 2>/dev/null <"$dir/environ" || continue
  mapfile -d '' -t arguments 2>/dev/null <"$dir/cmdline" || continue
  name="${arguments[*]}"
  if [[ $name == dbus-daemon* ]] && [ "$(parent_of "$pid")" = "$session" ]; then
    echo "seen: the bus"
  fi
  for variable in "${environment[@]}"; do
    if [[ $name == *gnome-keyring-daemon* && $variable == "XDG_DATA_HOME=$keyring" ]]; then
      echo "seen: the keyring daemon"
    fi
    if [[ $variable == *"$secret"* ]]; then echo "holds the password: $pid $name"; fi
  done
done
)scan";
  const auto keyring = kept_keyring(home.path());
  const auto run = with_keyring(
      home.path(), fmt::format("bash '{}' '{}' '{}'", scan.string(), secret, keyring.string()),
      fmt::format("TARNWICK_KEYRING_PASSWORD='{}'", secret));
  ASSERT_TRUE(run.succeeded) << run.output;
  EXPECT_NE(run.output.find("seen: the bus"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("seen: the keyring daemon"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("holds the password"), std::string::npos) << run.output;
  EXPECT_TRUE(keyring_released(keyring));
}

}  // namespace
}  // namespace tarnwick
