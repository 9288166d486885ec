#include "lib.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <system_error>

#include "auth/api.h"
#include "auth/api/base_address.h"
#include "audio/headless_controls.h"
#include "bindings/builder.h"
#include "commands/dictation/backends.h"
#include "events.h"
#include "log.h"
#include "platform/paste_controls.h"
#include "platform/platform.h"
#include "providers/hosted/access.h"
#include "run_events.h"
#include "services/streaming_transcript/resume.h"
#include "config/inner.h"
#include "deep_link.h"
#include "deferred_startup.h"
#include "shell/app.h"
#include "shell/file_log.h"
#include "shell/headless_channel.h"
#include "shortcuts.h"
#include "sigterm.h"
#include "state.h"
#include "storage/account_scope.h"
#include "storage/auth_tokens.h"
#include "storage/db_recovery.h"
#include "storage/file_write.h"
#include "storage/referenced_audio.h"
#include "storage/settings.h"
#include "tray.h"
#include "ui_hooks.h"

namespace tarnwick {

namespace {

constexpr std::size_t CONFIG_THREAD_STACK = 8 * 1024 * 1024;

// Builds the configuration on a thread with an 8 MiB stack and waits for it.
shell::AppConfig build_config_on_big_stack() {
  struct Job {
    shell::AppConfig config;
    std::string failure;
    bool failed = false;
  } job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, CONFIG_THREAD_STACK);
  pthread_t thread;
  const int created = pthread_create(
      &thread, &attributes,
      [](void* argument) -> void* {
        auto& job = *static_cast<Job*>(argument);
        try {
          job.config = config::inner();
        } catch (const std::exception& error) {
          job.failed = true;
          job.failure = error.what();
        } catch (...) {
          job.failed = true;
          job.failure = "unknown error";
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attributes);
  if (created != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
    std::abort();
  }
  pthread_join(thread, nullptr);
  if (job.failed) {
    std::fprintf(stderr, "creating the generated configuration failed: %s\n", job.failure.c_str());
    std::exit(101);
  }
  return std::move(job.config);
}

void ensure_accessory_policy(shell::App&) {
  // A menu-bar app has no Dock icon; Linux desktops have no activation policy to set.
}

void attach_transcript_relay(shell::App& app) {
  app.events().listen("transcript:updated", [&app](const shell::Event&) {
    (void)app.events().emit("panel:refresh", nullptr);
  });
}

}  // namespace

std::expected<LaunchOptions, std::string> parse_launch_options(const std::vector<std::string>& args) {
  LaunchOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--headless") {
      options.headless = true;
    } else if (args[i] == "--api-base") {
      if (i + 1 >= args.size()) return std::unexpected(std::string("--api-base needs a URL"));
      options.api_base = args[++i];
    } else {
      return std::unexpected("unknown argument: " + args[i]);
    }
  }
  return options;
}

int run_self_test() {
  auto platform = platform::make_system_platform();
  if (auto checked = storage::auth_tokens::secure_storage_self_check(*platform.keychain); !checked) {
    std::fprintf(stderr, "secure-storage self-check FAILED: %s\n", checked.error().c_str());
    return 1;
  }
  std::fprintf(stderr, "secure-storage self-check: OK\n");
  return 0;
}

std::expected<void, std::string> setup(shell::App& app) {
  if (auto options = app.try_state<LaunchOptions>(); options && options->api_base) {
    auth::api::set_api_base_override(*options->api_base);
  }
  ensure_accessory_policy(app);

  auto data_dir = app.app_data_dir();
  if (!data_dir) return std::unexpected("app data dir unavailable: " + data_dir.error());
  if (auto created = storage::file_write::create_private_folders(*data_dir); !created) {
    return std::unexpected("failed to create app data dir: " + created.error());
  }

  std::optional<auth::session::AuthTokens> session;
  if (auto loaded = storage::auth_tokens::load_persisted_tokens(app)) {
    session = std::move(*loaded);
  } else {
    log::error(log::LIB, "failed to load persisted session at startup: {}", loaded.error());
  }
  const auto data_root =
      storage::account_scope::real_account_subtree(*data_dir, session).value_or(*data_dir);

  auto db = storage::db_recovery::open_and_notify(app, data_root / "tarnwick.db");
  if (!db) return std::unexpected(db.error().display());

  storage::settings::hoist_legacy_vocabulary(app, data_root);
  storage::referenced_audio::remember_at_startup(app, **db);
  const auto audio_references =
      app.state<storage::referenced_audio::StartupAudioReferences>().paths;

  auto api_client = auth::api::build_api_client(providers::hosted::HOSTED_HTTP_OPTIONS);

  auto state = std::make_shared<state::AppState>();
  state->db = std::move(*db);
  state->api_client = std::move(api_client);
  state->auth_tokens.lock().value().operator*() = std::move(session);
  app.manage(state);
  commands::dictation::backends::register_backends(app);
  ui_hooks::register_ui_hooks(app);
  services::streaming_transcript::resume_interrupted(app);
  if (auto created = tray::create(app); !created) return std::unexpected(created.error());

  shortcuts::register_controls(app);
  const auto saved_shortcut = storage::settings::load_settings(app).shortcut;
  if (auto registered = shortcuts::update_global_shortcut(app, saved_shortcut); !registered) {
    log::warn(log::LIB, "failed to register initial shortcut: {}", registered.error());
  }

  attach_transcript_relay(app);
  platform::register_paste_controls(app);
  audio::register_headless_controls(app);
  log::info(log::LIB, "TarnWick started ({} channel)", RELEASE_CHANNEL);

  deep_link::attach_deep_link_handler(app);
  install_sigterm_handler(app);
  app.runtime().spawn(
      [&app, inputs = DeferredStartupInputs{data_root, audio_references}]() mutable {
        schedule_deferred_startup(app, std::move(inputs));
      });
  return {};
}

int run(int argc, char** argv) {
  if (std::getenv("TARNWICK_SELF_TEST") != nullptr) return run_self_test();

  auto options = parse_launch_options(std::vector<std::string>(argv + 1, argv + argc));
  if (!options) {
    std::fprintf(stderr, "%s\nusage: tarnwick [--headless] [--api-base URL]\n", options.error().c_str());
    return 2;
  }

  auto commands = bindings::builder();
  auto channel = shell::HeadlessChannel::on_stdio();
  shell::Builder builder;
  for (const char* facility :
       {"deep-link", "opener", "clipboard", "dialog", "store", "global-shortcut", "updater",
        "process", "nspanel", "window-state", "main-window-events", "log"}) {
    builder.facility(facility);
  }
  builder.invoke_handler([commands](shell::App& app, shell::Invocation& invocation) {
    return commands->dispatch(app, invocation);
  });
  builder.window_event_handler(handle_window_event);
  builder.setup([options = *options](shell::App& app) {
    app.manage(std::make_shared<LaunchOptions>(options));
    return setup(app);
  });
  builder.transport(channel);

  auto config = build_config_on_big_stack();
  auto app = builder.build(std::move(config));
  if (!app) {
    std::fprintf(stderr, "error while building the application: %s\n", app.error().c_str());
    return 1;
  }
  if (auto log_dir = (*app)->app_log_dir()) {
    shell::install_file_log(*log_dir, std::string(config::PRODUCT_NAME) + ".log");
  }
  const int code = (*app)->run(handle_run_event);
  log::install_sink(nullptr);
  return code;
}

}  // namespace tarnwick
