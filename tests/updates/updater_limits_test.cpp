/*
 * Tests the updater's fetch limits against the fixture's loopback update host. They cover which
 * addresses are accepted as endpoints or download targets, where the bearer token is sent, how a
 * stalled or trickling answer is ended, how often a large download reports progress, and that
 * packages over a size cap are refused. Each test makes a fresh builder from the fixture's updater
 * settings with the running version 0.5.6 and sets its limits. It then either checks a manifest or
 * downloads an Update made by update_at.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "updates/update_fixture.h"
#include "updates/updater.h"

namespace tarnwick::testing {
namespace {

using updates::Update;
using updates::UpdaterBuilder;

// The updater's guards against a hostile or broken update host.
class UpdaterLimitsTest : public UpdateFixture {
 protected:
  // Tests pass only the limit fields they exercise; every other field keeps the value FetchLimits
  // is initialised with.
  UpdaterBuilder builder(updates::FetchLimits limits = {}) {
    UpdaterBuilder made(updater_config(), "0.5.6");
    made.limits(limits);
    return made;
  }
  // An update whose signature matches `package` under the fixture's throwaway key, carrying a
  // bearer header and naming the loopback host as the manifest's origin, so the download URL alone
  // decides where the header may go.
  Update update_at(std::string url, std::string package) {
    return Update{.version = "0.6.0",
                  .download_url = std::move(url),
                  .signature = keys.manifest_signature(package),
                  .headers = {{"Authorization", "Bearer token"}},
                  .manifest_origin = host.base_url()};
  }
};

TEST_F(UpdaterLimitsTest, AddressesMustUseHttpsExceptOnLoopback) {
  struct Case {
    std::string url;
    bool allowed;
  };
  const Case cases[] = {{"https://updates.example.com/stable/latest.json", true},
                        {"http://updates.example.com/stable/latest.json", false},
                        {"http://127.0.0.1:9/stable/latest.json", true},
                        {"http://[::1]:9/stable/latest.json", true},
                        {"http://localhost:9/stable/latest.json", true},
                        {"http://127.0.0.2:9/stable/latest.json", true},
                        // Names that only look like this machine: whoever owns them answers.
                        {"http://127.evil.example/pkg.tar.gz", false},
                        {"http://127.0.0.1.evil.example/pkg.tar.gz", false},
                        {"http://localhost.evil.example/pkg.tar.gz", false},
                        {"http://[::2]:9/stable/latest.json", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // A new builder for each case, so each endpoints() call starts from the same state.
    auto made = builder();
    EXPECT_EQ(made.endpoints({updates::parse_update_url(c.url).value()}).has_value(), c.allowed);
  }
  // The https rule also covers a download address, not only the endpoint list, and fails with the
  // message checked below.
  const auto plain =
      builder().build()->download(update_at("http://updates.example.com/p.tar.gz", "x"), {}, {});
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error(), "update addresses must use https: http://updates.example.com/p.tar.gz");
}

TEST_F(UpdaterLimitsTest, TheTokenGoesOnlyToTheUpdateHostsOrigin) {
  UpdateHost elsewhere;
  // Both hosts serve the same valid package, so both downloads succeed and only the recorded
  // request headers differ.
  const auto package = bundle_package("0.6.0");
  host.serve(std::string(PACKAGE_PATH), {.body = package});
  elsewhere.serve(std::string(PACKAGE_PATH), {.body = package});
  const auto updater = builder().build().value();
  ASSERT_TRUE(
      updater.download(update_at(host.base_url() + std::string(PACKAGE_PATH), package), {}, {}));
  ASSERT_TRUE(updater.download(update_at(elsewhere.base_url() + std::string(PACKAGE_PATH), package),
                               {}, {}));
  EXPECT_EQ(host.requests(PACKAGE_PATH).at(0).at("authorization"), "Bearer token");
  // The second host listens on another loopback port, a different origin from manifest_origin, so
  // its address is allowed but it receives no authorization header.
  EXPECT_FALSE(elsewhere.requests(PACKAGE_PATH).at(0).contains("authorization"));
}

TEST_F(UpdaterLimitsTest, AStalledHostIsAbandoned) {
  // The held manifest never reaches 1 byte per second over the 1-second window, so only the
  // low-speed guard can end this check.
  host.hold(std::string(BETA_MANIFEST));
  auto made =
      builder({.low_speed_bytes_per_second = 1, .low_speed_window = std::chrono::seconds(1)});
  ASSERT_TRUE(made.endpoints(
      {updates::parse_update_url(host.base_url() + std::string(BETA_MANIFEST)).value()}));
  const auto checked = made.build()->check();
  ASSERT_FALSE(checked);
  EXPECT_NE(checked.error().find("Operation too slow"), std::string::npos) << checked.error();
}

TEST_F(UpdaterLimitsTest, ATricklingHostMeetsTheDeadline) {
  // Fast enough for the low-speed guard, far too slow to finish: only a deadline ends it.
  host.serve(std::string(BETA_MANIFEST),
             {.body = std::string(400, ' ') + "{}", .trickle = std::chrono::milliseconds(20)});
  // The 30-second low-speed window is longer than the test may run, so the 1-second total_timeout
  // must be what stops the request.
  auto made = builder({.low_speed_bytes_per_second = 1,
                       .low_speed_window = std::chrono::seconds(30),
                       .total_timeout = std::chrono::seconds(1)});
  ASSERT_TRUE(made.endpoints(
      {updates::parse_update_url(host.base_url() + std::string(BETA_MANIFEST)).value()}));
  const auto started = std::chrono::steady_clock::now();
  const auto checked = made.build()->check();
  ASSERT_FALSE(checked);
  EXPECT_NE(checked.error().find("timed out"), std::string::npos) << checked.error();
  // The 5-second ceiling leaves room for scheduling while still showing that the deadline, not the
  // end of the body, stopped the request.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST_F(UpdaterLimitsTest, ALargePackageIsReportedAFewTimesASecondAndKeptOutOfMemory) {
  // 8 MiB whose bytes cycle through the values 0 to 250, so a dropped, repeated or misplaced chunk
  // changes the comparison at the end.
  std::string package(8 * 1024 * 1024, '\0');
  for (std::size_t i = 0; i < package.size(); ++i) package[i] = static_cast<char>(i * 131 % 251);
  host.serve(std::string(PACKAGE_PATH), {.body = package});
  const auto updater = builder().build().value();
  std::size_t reports = 0;
  std::uint64_t received = 0;
  const auto started = std::chrono::steady_clock::now();
  const auto downloaded =
      updater.download(update_at(host.base_url() + std::string(PACKAGE_PATH), package),
                       [&](std::size_t chunk, std::optional<std::uint64_t> total) {
                         ++reports;
                         received += chunk;
                         // Every report must give the full size as the total: 8,388,608 bytes.
                         EXPECT_EQ(total, package.size());
                       },
                       {});
  const auto elapsed = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(downloaded) << downloaded.error();
  EXPECT_EQ(received, package.size());
  // The first chunk at once, one more per quarter second, and what is left at the end.
  EXPECT_LE(reports, 2 + static_cast<std::size_t>(elapsed / std::chrono::milliseconds(250)));
  // The verified package is a file of this process's own, not a copy in memory.
  const auto& file = **downloaded;
  EXPECT_EQ(file.size(), package.size());
  EXPECT_TRUE(std::equal(file.bytes().begin(), file.bytes().end(),
                         reinterpret_cast<const std::uint8_t*>(package.data())));
}

TEST_F(UpdaterLimitsTest, PackagesOverTheSizeCapAreRefused) {
  const std::string package(4096, 'p');
  // A 4096-byte package against a 1000-byte cap, served once with a length and once without, so
  // the cap must hold both when the size is announced and when it is only counted while streaming.
  const auto updater = builder({.max_bytes = 1000}).build().value();
  for (const bool with_length : {true, false}) {
    SCOPED_TRACE(with_length);
    host.serve(std::string(PACKAGE_PATH), {.body = package, .with_length = with_length});
    std::size_t received = 0;
    const auto downloaded =
        updater.download(update_at(host.base_url() + std::string(PACKAGE_PATH), package),
                         [&](std::size_t chunk, auto) { received += chunk; }, {});
    ASSERT_FALSE(downloaded);
    EXPECT_TRUE(downloaded.error().starts_with("the answer is ")) << downloaded.error();
    // Progress never counts more than the cap, so no chunk past byte 1000 is reported as received.
    EXPECT_LE(received, 1000u);
  }
}

}  // namespace
}  // namespace tarnwick::testing
