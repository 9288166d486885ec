/*
 * Checks the command catalogue against the dispatcher from `builder()`. Each command must be
 * described once, and described and dispatched names must agree except those in `UNBOUND`. Each
 * bound command's execution must match its row. Running `describe()` fills a TypeCollection, so
 * the tests can also pin the exact set of records reached and compare each record's member names
 * with JSON produced by the real serialisers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_registry.h"
#include "audio/devices.h"
#include "auth/api/answers.h"
#include "auth/session.h"
#include "bindings/descriptions/type_collection.h"
#include "commands/ai_actions.h"
#include "commands/onboarding.h"
#include "commands/release_info.h"
#include "commands/review.h"
#include "commands/settings.h"
#include "commands/updates/update_channel.h"
#include "commands/words.h"
#include "dictation/readiness.h"
#include "panels/notch_placement.h"
#include "services/whats_new/release_notes.h"
#include "storage/models.h"
#include "storage/settings_model.h"
#include "storage/stats_models.h"
#include "storage/words.h"

namespace tarnwick::bindings {
namespace {

using namespace descriptions;

// Described but not bound yet. Each group's own module binds its
// rows and takes them off this list.
const std::set<std::string_view> UNBOUND = {};

class CatalogueTest : public ::testing::Test {
 protected:
  std::shared_ptr<const Dispatcher> dispatcher_ = builder();
  TypeCollection types_;
  // Members initialise in declaration order, so `dispatcher_` and `types_` exist before
  // `describe()` runs and fills `types_` while building the descriptions.
  std::vector<CommandDescription> commands_ = dispatcher_->describe()(types_);
};

TEST_F(CatalogueTest, EveryAcceptedCommandHasExactlyOneDescription) {
  std::map<std::string_view, int> described;
  for (const auto& command : commands_) ++described[command.name];
  for (const auto& [name, count] : described) EXPECT_EQ(count, 1) << name;
  // Pins the total at 84, so adding or removing a described command must update this number.
  EXPECT_EQ(described.size(), 84u);

  // Names described but not dispatched must equal `UNBOUND`, which is empty, and the loop below
  // requires the reverse: every dispatched name is described.
  std::set<std::string_view> undispatched;
  for (const auto& [name, count] : described) {
    if (!dispatcher_->contains(name)) undispatched.insert(name);
  }
  EXPECT_EQ(undispatched, UNBOUND);
  for (const auto name : dispatcher_->names()) EXPECT_TRUE(described.contains(name)) << name;
}

// Commands without an execution are skipped. Sync and async are compared as strings so a failure
// prints a readable word. Both service-line executions must match a row marked `AsyncServiceLine`,
// and no other row.
TEST_F(CatalogueTest, BoundCommandsRunAsTheirRowsSay) {
  for (const auto& command : commands_) {
    const auto execution = dispatcher_->execution(command.name);
    if (!execution) continue;
    const auto name = [](bool task) { return task ? "async" : "sync"; };
    EXPECT_STREQ(name(*execution != Execution::Sync), name(runs_as_task(command.runs)))
        << command.name;
    const bool in_service_line =
        *execution == Execution::ServiceLine || *execution == Execution::AccountServiceLine;
    EXPECT_EQ(in_service_line, command.runs == Runs::AsyncServiceLine) << command.name;
  }
}

TEST_F(CatalogueTest, EachReachedRecordIsRegisteredOnce) {
  // A multiset, so a record registered twice fails the comparison instead of collapsing into one
  // entry.
  std::multiset<std::string> registered;
  for (const auto& type : types_.types()) registered.insert(type.name);
  const std::multiset<std::string> expected = {"PublicAppSettings",
                                               "DictationMode",
                                               "Tone",
                                               "ThemePreference",
                                               "OverlayPlacement",
                                               "ShortcutBinding",
                                               "ShortcutRegistration",
                                               "FloatingOverlayPosition",
                                               "TranscriptRecord",
                                               "TranscriptPage",
                                               "DashboardStats",
                                               "DayActivity",
                                               "MonthlyStats",
                                               "LanguageCount",
                                               "AuthStatus",
                                               "WordsDoc",
                                               "Snippet",
                                               "WordsInput",
                                               "DeleteAccountResponse",
                                               "DictationPhase",
                                               "DictationReadiness",
                                               "InputDevice",
                                               "ReviewPayload",
                                               "TranslationResult",
                                               "NotchPlacementPayload",
                                               "OnboardingState",
                                               "PermissionStatus",
                                               "MicPermission",
                                               "ReleaseNotes",
                                               "ReleaseNotesSection",
                                               "ReleaseNoteItem",
                                               "ReleaseMedia",
                                               "ReleaseMediaKind",
                                               "ReleaseInfo",
                                               "ReleaseChannel",
                                               "DevToolsState",
                                               "BetaUpdateInfo",
                                               "DevUpdateInfo"};
  EXPECT_EQ(registered, expected);
}

// The member names of a record's description; for a tagged record, of the variant `kind`.
std::vector<std::string> described_keys(const NamedType& type, const std::string& kind) {
  std::vector<std::string> keys;
  const std::vector<Field>* fields = nullptr;
  if (const auto* record = std::get_if<Record>(&type.body)) fields = &record->fields;
  if (const auto* tagged = std::get_if<TaggedRecord>(&type.body)) {
    keys.push_back("kind");
    for (const auto& variant : tagged->variants) {
      if (variant.kind == kind) fields = &variant.fields;
    }
  }
  if (fields) {
    for (const auto& field : *fields) keys.push_back(field.json_name);
  }
  return keys;
}

TEST_F(CatalogueTest, DescribedRecordsMatchTheirJsonForms) {
  struct Sample {
    std::string record;
    nlohmann::ordered_json json;
    // Written through an unordered object, so only the names can be compared.
    bool sorted = false;
  };
  storage::models::StoredAppSettings settings;
  // Each collection gets one element so the indexed lookups below, such as `["display"]` or `[0]`,
  // reach a real object for the nested record.
  settings.floating_overlay_positions["display"] = {1, 2};
  // As the pages receive them, revision included.
  const auto settings_json = commands::settings::to_page_json(settings);
  storage::models::DashboardStats stats;
  stats.year_heatmap.push_back({});
  const auto stats_json = storage::models::to_json(stats);
  storage::models::MonthlyStats monthly;
  monthly.top_languages.push_back({"en", 1});
  const auto monthly_json = storage::models::to_json(monthly);
  storage::words::WordsDoc words;
  words.snippets.push_back({});
  const auto words_json = commands::words::to_page_json(words);
  auth::session::AuthStatus signed_in;
  signed_in.kind = auth::session::AuthStatus::Kind::SignedIn;
  services::whats_new::ReleaseNotes notes;
  notes.media.push_back({});
  notes.sections.push_back({"New Features", {{}}});
  const auto notes_json = services::whats_new::to_json(notes);
  nlohmann::json device;
  audio::devices::to_json(device, audio::devices::InputDevice{});

  const Sample samples[] = {
      {"PublicAppSettings", settings_json},
      {"FloatingOverlayPosition", settings_json["floatingOverlayPositions"]["display"]},
      {"TranscriptRecord", storage::models::to_json(storage::models::TranscriptRecord{})},
      {"TranscriptPage", storage::models::to_json(storage::models::TranscriptPage{})},
      {"DashboardStats", stats_json},
      {"DayActivity", stats_json["yearHeatmap"][0]},
      {"MonthlyStats", monthly_json},
      {"LanguageCount", monthly_json["topLanguages"][0]},
      {"WordsDoc", words_json},
      {"Snippet", words_json["snippets"][0]},
      {"ReviewPayload", commands::review::to_json(commands::review::ReviewPayload{})},
      {"TranslationResult", commands::ai_actions::to_json(providers::TranslationResult{})},
      {"BetaUpdateInfo", commands::updates::to_json(commands::updates::UpdateInfo{})},
      {"DevUpdateInfo", commands::updates::to_json(commands::updates::UpdateInfo{})},
      {"NotchPlacementPayload", notch_overlay::to_json(notch_overlay::NotchPlacementPayload{})},
      {"AuthStatus", auth::session::to_json(auth::session::AuthStatus{}), true},
      {"AuthStatus", auth::session::to_json(signed_in), true},
      {"DeleteAccountResponse", auth::api::to_json(auth::api::DeleteAccountResponse{}), true},
      {"InputDevice", device, true},
      {"DictationReadiness",
       dictation::readiness::to_json(dictation::readiness::DictationReadiness::ready()), true},
      {"DictationReadiness",
       dictation::readiness::to_json(dictation::readiness::DictationReadiness::attention("x")),
       true},
      {"OnboardingState", commands::onboarding::to_json(commands::onboarding::OnboardingState{})},
      {"PermissionStatus", commands::onboarding::to_json(commands::onboarding::PermissionStatus{})},
      {"ReleaseNotes", notes_json},
      {"ReleaseMedia", notes_json["media"][0]},
      {"ReleaseNotesSection", notes_json["sections"][0]},
      {"ReleaseNoteItem", notes_json["sections"][0]["items"][0]},
      {"ReleaseInfo", commands::release_info::to_json(config::release_info())},
      {"DevToolsState", commands::release_info::to_json(services::dev_tools::state())},
  };
  for (const auto& sample : samples) {
    SCOPED_TRACE(sample.json.dump());
    const auto* type = types_.find(sample.record);
    ASSERT_NE(type, nullptr) << sample.record;
    // The sample's own `kind` picks the tagged variant. A sample without one passes "", which a
    // plain record ignores.
    auto expected = described_keys(*type, sample.json.value("kind", std::string()));
    // Sorted samples went through an unordered object, whose keys come out sorted, so the expected
    // names are sorted to compare the same order.
    if (sample.sorted) std::ranges::sort(expected);
    std::vector<std::string> actual;
    for (const auto& [key, value] : sample.json.items()) actual.push_back(key);
    EXPECT_EQ(actual, expected) << sample.record;
  }
}

}  // namespace
}  // namespace tarnwick::bindings
