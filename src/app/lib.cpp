#include "app/lib.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <system_error>

#include "app/command_registry.h"
#include "app/deep_link.h"
#include "app/deferred_startup.h"
#include "app/relaunch.h"
#include "app/run_events.h"
#include "app/sigterm.h"
#include "assets/asset_responder.h"
#include "auth/api.h"
#include "auth/api/base_address.h"
#include "base/event_names.h"
#include "base/file_write.h"
#include "base/log.h"
#include "config/context_thread.h"
#include "config/identity.h"
#include "config/inner.h"
#include "config/page_policy.h"
#include "config/release_channel.h"
#include "config/updates.h"
#include "config/url_scheme.h"
#include "config/version.h"
#include "crypto/digest.h"
#include "dictation/app_state.h"
#include "dictation/backends.h"
#include "dictation/managed_shortcut.h"
#include "dictation/pipeline.h"
#include "main_window/main_window.h"
#include "main_window/ui_hooks.h"
#include "platform/platform.h"
#include "providers/hosted/access.h"
#include "services/streaming_transcript/resume.h"
#include "shell/app.h"
#include "shell/events.h"
#include "shell/file_log.h"
#include "shell/gtk/desktop.h"
#include "shell/gtk/single_instance.h"
#include "shell/headless/asset_controls.h"
#include "shell/headless/headless_channel.h"
#include "shell/headless/microphone_controls.h"
#include "shell/headless/paste_controls.h"
#include "shell/headless/private_stdio.h"
#include "shell/headless/screen_controls.h"
#include "shell/headless/shortcut_controls.h"
#include "shell/page_assets.h"
#include "shell/paths.h"
#include "shell/window_geometry.h"
#include "storage/account_folders.h"
#include "storage/account_scope.h"
#include "storage/auth_tokens.h"
#include "storage/data_root.h"
#include "storage/db.h"
#include "storage/db_recovery.h"
#include "storage/db_wait.h"
#include "storage/referenced_audio.h"
#include "storage/settings.h"
#include "tray/tray.h"
#include "updates/updater_operations.h"

namespace tarnwick {

namespace {

// A menu-bar app has no Dock icon until its main window is shown.
void ensure_accessory_policy(shell::App& app) { main_window::set_dock_presence(app, false); }

void attach_transcript_relay(shell::App& app) {
  app.events().listen(std::string(event_names::TRANSCRIPT_UPDATED), [&app](const shell::Event&) {
    (void)app.events().emit(event_names::PANEL_REFRESH, nullptr);
  });
}

// The pages' origin answers from the embedded pages under their security policy.
shell::AssetAnswer page_answer() {
  auto responder = std::make_shared<const assets::AssetResponder>(
      config::embedded_assets(), config::page_policy(auth::api::DEFAULT_API_BASE));
  return [responder](std::string_view url) { return responder->answer(url); };
}

// The windowed backend when a display is there and headless was not asked for; a display that
// cannot be opened leaves the app headless.
std::shared_ptr<shell::gtk::Desktop> open_desktop(const LaunchOptions& options,
                                                  std::shared_ptr<shell::Backend> channel) {
  if (options.headless || !shell::gtk::display_present()) return nullptr;
  auto desktop = shell::gtk::Desktop::open(std::move(channel), page_answer());
  if (!desktop) {
    std::fprintf(stderr, "running headless: %s\n", desktop.error().c_str());
    return nullptr;
  }
  return std::move(*desktop);
}

// The name a running copy holds on the session bus, one per data folder: two copies on one folder
// would share its database, while copies on different folders (another $HOME, as tests run them
// side by side) never meet.
std::string single_instance_name() {
  std::string name(config::IDENTIFIER);
  if (auto data = shell::paths::app_data_dir(config::IDENTIFIER)) {
    name += ".d" + crypto::sha256_hex(data->string()).substr(0, 16);
  }
  return name;
}

// On the desktop the first launch keeps running and later ones hand it their links. Without a
// session bus every launch runs on its own. Gives false when this launch should end.
bool claim_single_instance(const LaunchOptions& options,
                           std::shared_ptr<shell::gtk::SingleInstance>& instance) {
  if (options.headless || !shell::gtk::display_present()) return true;
  auto claimed = shell::gtk::SingleInstance::claim(single_instance_name(), options.urls);
  if (!claimed) {
    std::fprintf(stderr, "running without a single instance: %s\n", claimed.error().c_str());
    return true;
  }
  instance = std::move(claimed->instance);
  return instance != nullptr;
}

// Links handed over by later launches arrive as the deep-link facility's own; a launch without
// links (the application menu, the program started again) is the user opening the app again.
void hear_later_launches(shell::App& app, shell::gtk::SingleInstance& instance) {
  instance.listen([&app](std::vector<std::string> urls) {
    if (urls.empty()) {
      app.send_run_event(shell::RunEvent::Kind::Reopen);
      return;
    }
    (void)app.loop().post([&app, urls = std::move(urls)] {
      (void)app.events().emit(deep_link::DEEP_LINK_EVENT, nlohmann::json(urls));
    });
  });
}

// An install cut short (the program killed or crashed midway) leaves its staging folder, up to a
// whole bundle, beside the bundle. Removed off the main thread: it may take a while.
void remove_leftover_update_staging(shell::App& app) {
  auto location = app.platform().install_location;
  if (!location || location->bundle().empty()) return;
  if (!app.runtime().spawn_blocking([location] { location->remove_leftover_staging(); })) {
    log::warn(log::LIB, "could not schedule the removal of an interrupted update's files");
  }
}

// What start-up has gathered by the time it opens the history.
struct StartUp {
  std::filesystem::path data_root;
  std::optional<auth::session::AuthTokens> session;
  StartedHook started;
};

// Start-up from the opened history on: the application state, the tray, the shortcut, the relays
// and the deferred tasks.
std::expected<void, std::string> start_with_history(shell::App& app, StartUp start_up,
                                                    std::shared_ptr<storage::db::Database> db) {
  const auto& data_root = start_up.data_root;
  storage::settings::hoist_legacy_vocabulary(app, data_root);
  storage::referenced_audio::remember_at_startup(app, *db);
  const auto audio_references =
      app.state<storage::referenced_audio::StartupAudioReferences>().paths;

  auto api_client = auth::api::build_api_client(providers::hosted::HOSTED_HTTP_OPTIONS);

  auto state = std::make_shared<dictation::AppState>();
  state->prepare_history = [&app](const std::shared_ptr<storage::db::Database>& history) {
    // The work of the run that meets the history in use waits for it as start-up did; a running
    // dictation says why it takes longer.
    storage::db_wait::wait_while_in_use(app, *history, [&app] {
      dictation::pipeline::show_wait_message(app, storage::db_wait::IN_USE_WAITING);
    });
    services::streaming_transcript::resume_after_set_asides(app, *history);
  };
  state->prepare_history(db);
  (void)state->replace_db(std::move(db), data_root);
  state->api_client = std::move(api_client);
  state->auth_tokens.lock().value().operator*() = std::move(start_up.session);
  dictation::register_app_state(app, state);
  dictation::backends::register_backends(app);
  ui_hooks::register_ui_hooks(app);
  services::streaming_transcript::resume_interrupted(app);
  if (auto created = tray::create(app); !created) return std::unexpected(created.error());

  shell::headless::register_shortcut_controls(app, shortcuts::current_shortcut);
  const auto saved_shortcut = storage::settings::load_settings(app).shortcut;
  if (auto registered = shortcuts::update_global_shortcut(app, saved_shortcut); !registered) {
    log::warn(log::LIB, "failed to register initial shortcut: {}", registered.error());
  }

  attach_transcript_relay(app);
  shell::headless::register_paste_controls(app);
  shell::headless::register_screen_controls(app);
  shell::headless::register_microphone_controls(app);
  shell::headless::register_asset_controls(app, page_answer());
  log::info(log::LIB, "TarnWick started ({} channel)", config::release_channel());

  deep_link::attach_deep_link_handler(app);
  if (auto options = app.try_state<LaunchOptions>(); options && !options->urls.empty()) {
    deep_link::handle_deep_links(app, options->urls);
  }
  remove_leftover_update_staging(app);
  app.runtime().spawn(
      [&app, inputs = DeferredStartupInputs{data_root, audio_references}]() mutable {
        schedule_deferred_startup(app, std::move(inputs));
      });
  if (start_up.started) start_up.started(app);
  return {};
}

std::optional<std::filesystem::path> window_state_file(const shell::App& app) {
  auto folder = app.app_data_dir();
  if (!folder) return std::nullopt;
  return *folder / shell::WINDOW_STATE_FILE;
}

}  // namespace

std::expected<LaunchOptions, std::string> parse_launch_options(
    const std::vector<std::string>& args) {
  LaunchOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--version") {
      options.version = true;
    } else if (args[i] == "--release-channel") {
      options.release_channel = true;
    } else if (args[i] == "--headless") {
      options.headless = true;
    } else if (args[i] == "--stdio") {
      options.stdio = true;
    } else if (args[i] == "--api-base") {
      if (i + 1 >= args.size()) return std::unexpected(std::string("--api-base needs a URL"));
      options.api_base = args[++i];
    } else if ((args[i] == "--update-base" || args[i] == "--update-pubkey") &&
               !config::IS_DEV_BUILD) {
      // A shipped build trusts only the update host and key it was built with.
      return std::unexpected(args[i] + " is available in developer builds only");
    } else if (args[i] == "--update-base") {
      if (i + 1 >= args.size()) return std::unexpected(std::string("--update-base needs a URL"));
      options.update_base = args[++i];
    } else if (args[i] == "--update-pubkey") {
      if (i + 1 >= args.size()) return std::unexpected(std::string("--update-pubkey needs a key"));
      options.update_pubkey = args[++i];
    } else if (args[i].starts_with(std::string(config::URL_SCHEME) + ":")) {
      options.urls.push_back(args[i]);
    } else {
      return std::unexpected("unknown argument: " + args[i]);
    }
  }
  return options;
}

int run_self_test() {
  auto platform = platform::make_system_platform();
  if (auto checked = storage::auth_tokens::secure_storage_self_check(*platform.keychain);
      !checked) {
    std::fprintf(stderr, "secure-storage self-check FAILED: %s\n", checked.error().c_str());
    return 1;
  }
  std::fprintf(stderr, "secure-storage self-check: OK\n");
  return 0;
}

std::expected<void, std::string> setup(shell::App& app, StartedHook started) {
  if (auto options = app.try_state<LaunchOptions>(); options && options->api_base) {
    auth::api::set_api_base_override(*options->api_base);
  }
  ensure_accessory_policy(app);

  auto data_dir = app.app_data_dir();
  if (!data_dir) return std::unexpected("app data dir unavailable: " + data_dir.error());
  if (auto created = file_write::create_private_folders(*data_dir); !created) {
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
  storage::data_root::tidy_at_start(*data_dir, data_root);
  storage::account_folders::remove_left_behind(*data_dir);

  StartUp start_up{
      .data_root = data_root, .session = std::move(session), .started = std::move(started)};
  // Before the history opens: a SIGTERM while the start waits for a history in use is a quit as
  // orderly as one later on.
  install_sigterm_handler(app);
  const auto history = data_root / "tarnwick.db";
  auto db = storage::db_recovery::open_and_notify(app, history);
  if (!db && db.error().is_passing()) {
    // Held by another program (a copy of this one still ending, say) or out of reach for now:
    // start-up goes on once the history opens. Until then the loop runs for the user's notice
    // and the quits (the notice's own, the end of input, SIGTERM), and nothing else of the app
    // exists.
    app.defer_setup();
    storage::db_wait::open_once_free(
        app, history, db.error(),
        [&app, start_up = std::move(start_up)](storage::db_wait::Opened opened) mutable {
          app.finish_setup([start_up = std::move(start_up), opened = std::move(opened)](
                               shell::App& app) mutable -> std::expected<void, std::string> {
            if (!opened) return std::unexpected(opened.error().display());
            return start_with_history(app, std::move(start_up), std::move(*opened));
          });
        });
    return {};
  }
  if (!db) return std::unexpected(db.error().display());
  return start_with_history(app, std::move(start_up), std::move(*db));
}

int run(int argc, char** argv) {
  auto options = parse_launch_options(std::vector<std::string>(argv + 1, argv + argc));
  if (options && (options->version || options->release_channel)) {
    // One line each, the version's first: its reader takes the first line.
    if (options->version) {
      std::printf("%s %s\n", std::string(config::PRODUCT_NAME).c_str(),
                  std::string(config::version()).c_str());
    }
    if (options->release_channel) {
      std::printf("%s\n", std::string(config::release_channel()).c_str());
    }
    return 0;
  }
  if (std::getenv("TARNWICK_SELF_TEST") != nullptr) return run_self_test();
  if (!options) {
    std::fprintf(stderr,
                 "%s\nusage: tarnwick [--version] [--release-channel] [--headless] [--stdio] "
                 "[--api-base URL] [--update-base URL] [--update-pubkey BASE64] "
                 "[tarnwick:URL...]\n",
                 options.error().c_str());
    return 2;
  }

  std::shared_ptr<shell::gtk::SingleInstance> instance;
  if (!claim_single_instance(*options, instance)) return 0;
  const auto restart_as = restart_program();

  auto commands = bindings::builder();
  // Before any child process starts: none of them may inherit the channel.
  auto stdio = shell::headless::channel_on_private_stdio();
  std::shared_ptr<shell::Backend> channel = stdio.channel;
  auto desktop = open_desktop(*options, options->stdio ? channel : nullptr);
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
  builder.setup([options = *options,
                 later = std::weak_ptr<shell::gtk::SingleInstance>(instance)](shell::App& app) {
    app.manage(std::make_shared<LaunchOptions>(options));
    return setup(app, [later](shell::App& app) {
      if (auto instance = later.lock()) hear_later_launches(app, *instance);
    });
  });
  builder.backend(desktop ? desktop : channel);

  auto context = config::build_context_on_thread(config::inner);
  if (!context) return config::report_context_failure(context.error());
  config::apply_update_overrides(context->updater, options->update_base, options->update_pubkey);
  auto app = builder.build(std::move(*context));
  if (!app) {
    std::fprintf(stderr, "error while building the application: %s\n", app.error().c_str());
    return 1;
  }
  updates::register_updater_operations(**app);
  if (auto log_dir = (*app)->app_log_dir()) {
    shell::install_file_log(*log_dir, std::string(config::PRODUCT_NAME) + ".log");
  }
  const auto window_state = window_state_file(**app);
  if (window_state) {
    shell::restore_window_geometry((*app)->windows(), (*app)->platform().screens->screens(),
                                   *window_state);
  }
  const int code = (*app)->run(handle_run_event);
  if (window_state) {
    if (auto saved = shell::save_window_geometry((*app)->windows(), *window_state); !saved) {
      log::warn(log::LIB, "failed to save the window geometry: {}", saved.error());
    }
  }
  // Nothing may reach the app once it is gone.
  instance.reset();
  log::install_sink(nullptr);
  // On the desktop a restart asked by a page is real; headless only counts it.
  if (desktop && (*app)->restart_requests() > 0) {
    stdio.hand_back();
    return relaunch(restart_as, argc, argv);
  }
  return code;
}

}  // namespace tarnwick
