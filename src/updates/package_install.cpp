/*
 * Hands a sealed package's bytes to the install location and paces its progress reports. The
 * location reports bytes consumed; a ProgressPacer joins them so on_chunk runs about four times a
 * second, and on_unpacked flushes what is left before calling on_finish, so the last chunk report
 * comes before the finish.
 */
#include "updates/package_install.h"

#include "platform/install_location.h"

namespace tarnwick::updates {

std::expected<void, std::string> install_package(platform::InstallLocation& location,
                                                 const Package& package, const std::string& version,
                                                 config::ReleaseChannel channel,
                                                 const ChunkFn& on_chunk,
                                                 const std::function<void()>& on_finish,
                                                 std::stop_token stop) {
  // An unsealed package gives an empty span, so total is then 0.
  const auto bytes = package->bytes();
  const std::uint64_t total = bytes.size();
  ProgressPacer progress(on_chunk);
  // The lambdas capture `progress` and `total` by reference; they are valid only while this call
  // runs.
  return location.install(bytes, {.version = version,
                                  .channel = std::string(config::channel_name(channel)),
                                  .on_progress =
                                      [&](std::uint64_t consumed) {
                                        progress.add(static_cast<std::size_t>(consumed), total);
                                      },
                                  .on_unpacked =
                                      [&] {
                                        progress.flush();
                                        if (on_finish) on_finish();
                                      },
                                  .stop = std::move(stop)});
}

}  // namespace tarnwick::updates
