#include "text/focus.h"

#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <stop_token>

#include "base/log.h"
#include "platform/accessibility.h"
#include "platform/applications.h"
#include "shell/app.h"
#include "text/option_display.h"

namespace tarnwick::text::focus {

namespace {

constexpr std::string_view TARGET = "tarnwick_lib::text::focus";
constexpr std::string_view OWN_TEXT_WINDOWS[] = {"main", "onboarding"};

// The main thread's answer, shared with the job that computes it. The waiter is woken when the
// answer is in and also when the job is dropped unrun, so it never sleeps out its limit for a
// loop that has closed.
struct MainThreadAnswer {
  std::mutex mutex;
  std::optional<std::optional<std::string>> label;  // outer: whether an answer came
  std::stop_source answered;
};

class WakeWhenDone {
 public:
  explicit WakeWhenDone(std::shared_ptr<MainThreadAnswer> answer) : answer_(std::move(answer)) {}
  WakeWhenDone(WakeWhenDone&&) noexcept = default;
  WakeWhenDone& operator=(WakeWhenDone&&) noexcept = default;
  WakeWhenDone(const WakeWhenDone&) = delete;
  WakeWhenDone& operator=(const WakeWhenDone&) = delete;
  ~WakeWhenDone() {
    if (answer_) answer_->answered.request_stop();
  }

 private:
  std::shared_ptr<MainThreadAnswer> answer_;
};

// The closure run on the main thread: the windows' focus belongs to it.
void focused_in_app_window_on_main(shell::App& app, MainThreadAnswer& answer) {
  auto label = focused_in_app_window(app);
  {
    std::lock_guard lock(answer.mutex);
    answer.label = std::move(label);
  }
  answer.answered.request_stop();
}

// Whether an own window has the focus, asked of the main thread within the limit. Nothing when the
// question could not be posted or the answer is late.
std::optional<std::optional<std::string>> ask_main_thread(shell::App& app) {
  if (app.loop().is_current()) return focused_in_app_window(app);
  auto answer = std::make_shared<MainThreadAnswer>();
  auto posted = app.loop().post(
      [&app, answer, wake = WakeWhenDone(answer)] { focused_in_app_window_on_main(app, *answer); });
  if (!posted) return std::nullopt;
  {
    std::stop_callback on_shutdown(app.shutdown_token(),
                                   [answer] { answer->answered.request_stop(); });
    (void)app.clock().sleep_for(MAIN_THREAD_ANSWER_LIMIT, answer->answered.get_token());
  }
  std::lock_guard lock(answer->mutex);
  // A late answer stays in the shared slot and is dropped with it.
  return answer->label;
}

// The target that owns `element`: its process, when the element tells, and that process's bundle.
FocusTarget target_of_element(shell::App& app, std::unique_ptr<platform::AxElement> element) {
  auto& accessibility = app.platform().accessibility;
  FocusTarget target;
  if (auto pid = accessibility->element_pid(*element); pid && *pid > 0) {
    target.pid = *pid;
    target.bundle_id = bundle_id_for_pid(*app.platform().applications, *pid);
  }
  target.element.emplace(accessibility, std::move(element));
  return target;
}

FocusTarget find_external_target(shell::App& app) {
  auto& accessibility = app.platform().accessibility;
  auto& applications = *app.platform().applications;
  FocusTarget target;
  std::unique_ptr<platform::AxElement> focused;
  if (auto system_wide = accessibility->create_system_wide()) {
    if (auto copied = accessibility->copy_focused_element(*system_wide))
      focused = std::move(*copied);
  }
  if (focused) return target_of_element(app, std::move(focused));
  if (auto pid = frontmost_pid(applications)) {
    target.pid = *pid;
    target.bundle_id = bundle_id_for_pid(applications, *pid);
  }
  return target;
}

// What makes `target` this app itself, "pid" or "bundle"; nothing when it is another application.
std::optional<std::string_view> own_app_trait(shell::App& app, const FocusTarget& target) {
  if (target.pid && *target.pid == ::getpid()) return "pid";
  if (target.bundle_id && *target.bundle_id == app.config().identifier) return "bundle";
  return std::nullopt;
}

// The application that had the keyboard focus before one of this app's own windows took it.
std::optional<FocusTarget> last_other_application(shell::App& app) {
  auto element = app.platform().accessibility->copy_last_focused_element_of_other_application();
  if (!element) return std::nullopt;
  return target_of_element(app, std::move(element));
}

bool activate_by_bundle(platform::Applications& applications, const std::string& bundle_id) {
  for (const auto& candidate : applications.running_applications_with_bundle_id(bundle_id)) {
    if (applications.activate(candidate.pid, platform::ActivationOptions::IgnoringOtherApps)) {
      return true;
    }
  }
  return false;
}

bool activate(platform::Applications& applications, const FocusTarget& target) {
  if (target.pid && applications.running_application(*target.pid) &&
      applications.activate(*target.pid, platform::ActivationOptions::IgnoringOtherApps)) {
    return true;
  }
  return target.bundle_id && activate_by_bundle(applications, *target.bundle_id);
}

}  // namespace

FocusTarget FocusTarget::retain() const {
  FocusTarget copy{bundle_id, std::nullopt, pid};
  if (element) copy.element.emplace(element->retain());
  return copy;
}

DictationSink DictationSink::retain() const {
  if (const auto* target = external_target()) return external(target->retain());
  return {std::get<InApp>(destination)};
}

DictationSink DictationSink::capture(shell::App& app) {
  auto own_window = ask_main_thread(app);
  if (!own_window) own_window = focused_in_app_window(app);
  if (*own_window) {
    log::info(TARGET, "dictation sink=InApp (TarnWick {} window is focused)", **own_window);
    return in_app(std::move(*own_window));
  }

  auto target = find_external_target(app);
  if (const auto trait = own_app_trait(app, target)) {
    // One of this app's own windows has the keyboard, a panel the user clicked into: the text
    // still goes where the user was working before, when that is known.
    auto earlier = last_other_application(app);
    if (!earlier || own_app_trait(app, *earlier)) {
      log::info(TARGET, "dictation sink=InApp (AX/frontmost {} is self)", *trait);
      return in_app();
    }
    log::info(TARGET,
              "the focus is in a TarnWick window; the target is the application that had "
              "it before");
    target = std::move(*earlier);
  }
  log::info(TARGET, "dictation sink=External pid={} bundle={}", option_display(target.pid),
            option_display(target.bundle_id));
  return external(std::move(target));
}

std::optional<std::string> focused_in_app_window(shell::App& app) {
  for (const auto& label : app.windows().labels()) {
    if (std::ranges::find(OWN_TEXT_WINDOWS, label) == std::end(OWN_TEXT_WINDOWS)) continue;
    // A window closed meanwhile cannot answer and is skipped.
    if (auto window = app.windows().get(label); window && window->focused) return label;
  }
  return std::nullopt;
}

std::optional<pid_t> frontmost_pid(platform::Applications& applications) {
  if (auto frontmost = applications.frontmost_application()) return frontmost->pid;
  return std::nullopt;
}

std::optional<std::string> bundle_id_for_pid(platform::Applications& applications, pid_t pid) {
  if (auto running = applications.running_application(pid)) return running->bundle_id;
  return std::nullopt;
}

bool activate_and_wait(shell::App& app, const FocusTarget& target) {
  auto& applications = *app.platform().applications;
  if (!activate(applications, target)) {
    log::warn(TARGET, "activate failed for bundle={} pid={}", option_display(target.bundle_id),
              option_display(target.pid));
  }
  if (!target.pid) {
    log::warn(TARGET, "no pid on focus target — cannot confirm frontmost");
    return false;
  }

  auto& clock = app.clock();
  const auto stop = app.shutdown_token();
  const auto started = clock.now();
  const auto deadline = started + FRONTMOST_CONFIRM_LIMIT;
  while (clock.now() < deadline) {
    if (frontmost_pid(applications) != target.pid) {
      if (!clock.sleep_for(FRONTMOST_POLL_INTERVAL, stop)) return false;
      continue;
    }
    if (!clock.sleep_for(FRONTMOST_SECOND_LOOK, stop)) return false;
    if (frontmost_pid(applications) == target.pid) {
      const auto waited =
          std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - started);
      log::info(TARGET, "target pid={} confirmed frontmost after {}ms", *target.pid,
                waited.count());
      return true;
    }
  }
  log::warn(TARGET, "timed out waiting for pid={} to become frontmost", *target.pid);
  return false;
}

}  // namespace tarnwick::text::focus
