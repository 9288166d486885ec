// One reconciliation of the words document with the account service's stand-in.

#include "services/words_sync.h"

#include <gtest/gtest.h>

#include "auth/session.h"
#include "storage/vocabulary.h"
#include "storage/words.h"
#include "support/account_test_bed.h"
#include "support/scoped_analytics_opt_out.h"
#include "support/temp_dir.h"
#include "support/unreadable_file.h"

namespace tarnwick::services::words_sync {
namespace {

using nlohmann::json;
using storage::words::WordsDoc;
using testing::Reply;

// Push (PUT) and pull (GET) share this route; the stub is scripted and inspected per method on it.
constexpr const char* ROUTE = "/v1/me/words";
// Prefix of every warning a failed sync logs; warnings() counts the records matching it.
constexpr const char* WARNING = "words sync failed: ";

// A document with the default snippets and cue.
WordsDoc doc_of(std::vector<std::string> vocabulary, int64_t synced_at = 0, bool dirty = false) {
  WordsDoc doc;
  doc.vocabulary = std::move(vocabulary);
  doc.synced_at = synced_at;
  doc.dirty = dirty;
  return doc;
}

// Each test starts signed in, so root() is the signed-in account's data root and the sync has a
// session to send with.
class WordsSyncTest : public ::testing::Test {
 protected:
  void SetUp() override { bed_.sign_in("ann@example.com"); }

  std::filesystem::path root() { return auth::session::active_data_root(bed_.app()); }
  void save_local(const WordsDoc& doc) {
    ASSERT_TRUE(storage::words::save_account_words(root(), doc));
  }
  WordsDoc local() { return storage::words::load_account_words(root()); }
  // Runs the task as a trigger would and waits for it.
  void sync_and_settle() {
    // Waiting for the runtime to go idle lets the checks that follow see the requests, the saved
    // file and the events of the finished run.
    spawn_words_sync(bed_.app());
    bed_.app().runtime().wait_idle_for_testing();
  }
  std::vector<std::string> event_names() {
    std::vector<std::string> names;
    for (const auto& event : bed_.test.pages().events()) names.push_back(event.name);
    return names;
  }
  // Counts every matching record so far, so a test running several syncs must compare against an
  // earlier count.
  std::size_t warnings() { return bed_.test.logs().matching(WARNING).size(); }

  testing::AccountTestBed bed_;
  // Dirty, so a sync pushes it rather than pulling.
  const WordsDoc edited_{.vocabulary = {"TarnWick"},
                         .snippets = {{"s1", "Sign-off", "sig", "Best, Ann"}},
                         .cue = "tarn insert",
                         .synced_at = 7,
                         .dirty = true};
};

TEST_F(WordsSyncTest, DirtyDocumentIsPushedEvenOverANewerServerCopy) {
  save_local(edited_);
  bed_.stub.script("PUT", ROUTE, Reply::json(200, {{"updatedAt", 42}}));

  sync_and_settle();

  const auto sent = bed_.stub.requests("PUT", ROUTE);
  ASSERT_EQ(sent.size(), 1u);
  // A dirty document is pushed without fetching the server copy first.
  EXPECT_TRUE(bed_.stub.requests("GET", ROUTE).empty());
  // The body holds only the content fields, with keys in sorted order; synced_at and dirty are not
  // sent.
  EXPECT_EQ(sent[0].body,
            R"({"cue":"tarn insert","snippets":[{"expansion":"Best, Ann","id":"s1","name":)"
            R"("Sign-off","trigger":"sig"}],"vocabulary":["TarnWick"]})");
  // Afterwards only the sync fields change: synced_at takes the reply's updatedAt of 42 and the
  // document is clean, and no page events follow.
  auto expected = edited_;
  expected.synced_at = 42;
  expected.dirty = false;
  EXPECT_EQ(local(), expected);
  EXPECT_TRUE(event_names().empty());
  EXPECT_EQ(warnings(), 0u);
}

TEST_F(WordsSyncTest, PushAnswerWithoutUpdatedAtStoresZero) {
  save_local(edited_);
  bed_.stub.script("PUT", ROUTE, Reply::json(200, json::object()));
  sync_and_settle();
  // An answer with no updatedAt still counts as a successful push: synced_at becomes 0 and dirty
  // is cleared.
  EXPECT_EQ(local().synced_at, 0);
  EXPECT_FALSE(local().dirty);
}

TEST_F(WordsSyncTest, OnlyAStrictlyNewerServerCopyReplacesTheLocalOne) {
  const auto clean = doc_of({"mine"}, 5);
  const json server = {
      {"vocabulary", {"theirs"}},
      {"snippets", {{{"id", "x"}, {"name", "n"}, {"trigger", "t"}, {"expansion", "e"}}}},
      {"cue", "   "}};
  save_local(clean);

  // An updatedAt equal to the local synced_at of 5 is not newer, so the clean local copy stays and
  // no events are sent.
  auto same = server;
  same["updatedAt"] = 5;
  bed_.stub.script("GET", ROUTE, Reply::json(200, same));
  sync_and_settle();
  EXPECT_EQ(local(), clean);
  EXPECT_TRUE(event_names().empty());

  auto newer = server;
  newer["updatedAt"] = 6;
  bed_.stub.script("GET", ROUTE, Reply::json(200, newer));
  sync_and_settle();
  // At 6 the server copy replaces the local one, except that its whitespace-only cue leaves the
  // cue at "tarn insert"; pages get words:updated then settings:updated, and nothing is pushed
  // back.
  EXPECT_EQ(local(), (WordsDoc{.vocabulary = {"theirs"},
                               .snippets = {{"x", "n", "t", "e"}},
                               .cue = "tarn insert",
                               .synced_at = 6,
                               .dirty = false}));
  EXPECT_EQ(event_names(), (std::vector<std::string>{"words:updated", "settings:updated"}));
  EXPECT_TRUE(bed_.stub.requests("PUT", ROUTE).empty());
}

// A list over the vocabulary's bound from the account (another device, an older version) is taken
// whole: refused, it would be replaced by the local copy at the next push. The words rules are
// linear, so the Words page can save it edited down; a save that grows it is refused.
TEST_F(WordsSyncTest, APulledListOverTheBoundIsTakenAndCanOnlyBeEditedDown) {
  save_local(doc_of({"mine"}, 5));
  json theirs = json::array();
  // 20,000 terms, four times the bound of 5000 named in the save error below.
  for (int i = 0; i < 20'000; ++i) theirs.push_back("term-" + std::to_string(i));
  bed_.stub.script("GET", ROUTE, Reply::json(200, {{"vocabulary", theirs}, {"updatedAt", 6}}));
  sync_and_settle();
  ASSERT_EQ(json(local().vocabulary), theirs);

  auto words = bed_.test.invoke("get_words").value();
  words["vocabulary"].erase(0);
  const auto saved = bed_.test.invoke("save_words", {{"words", words}});
  ASSERT_TRUE(saved) << saved.error();
  // Removing one term is accepted although 19,999 is still over the bound, because the save does
  // not grow the list.
  EXPECT_EQ(local().vocabulary.size(), 19'999u);

  words = bed_.test.invoke("get_words").value();
  words["vocabulary"].push_back("one more");
  // Adding one back makes 20,000 terms, more than the file holds, so the save is refused and the
  // file keeps 19,999.
  EXPECT_EQ(bed_.test.invoke("save_words", {{"words", words}}),
            std::unexpected(
                std::string("At most 5000 vocabulary terms can be kept; this save holds 20000")));
  EXPECT_EQ(local().vocabulary.size(), 19'999u);
  bed_.app().runtime().wait_idle_for_testing();
}

TEST_F(WordsSyncTest, ServerCueIsKeptExactlyAndACopyWithoutTimeIsNeverTaken) {
  save_local(WordsDoc{});
  // The server copy has no updatedAt, so it is not taken even over a never-synced local document.
  bed_.stub.script("GET", ROUTE, Reply::json(200, {{"vocabulary", {"x"}}}));
  sync_and_settle();
  EXPECT_EQ(local(), WordsDoc{});

  // With a time, a cue with surrounding spaces is stored exactly as sent, unlike the
  // whitespace-only cue of the earlier test.
  bed_.stub.script("GET", ROUTE, Reply::json(200, {{"cue", " say it "}, {"updatedAt", 1}}));
  sync_and_settle();
  EXPECT_EQ(local().cue, " say it ");
}

TEST_F(WordsSyncTest, OnlyThePushCarriesTheAnalyticsOptOut) {
  testing::ScopedAnalyticsOptOut opted_out(true);
  save_local(edited_);
  // The first run pushes the dirty file and leaves it clean, so the second run pulls.
  sync_and_settle();  // push
  sync_and_settle();  // now clean: pull
  const auto pushed = bed_.stub.requests("PUT", ROUTE);
  const auto pulled = bed_.stub.requests("GET", ROUTE);
  ASSERT_EQ(pushed.size(), 1u);
  ASSERT_EQ(pulled.size(), 1u);
  // Only the PUT carries the opt-out header, while both requests carry the same Authorization.
  EXPECT_EQ(pushed[0].header("x-tarnwick-analytics"), "off");
  EXPECT_EQ(pulled[0].header("x-tarnwick-analytics"), std::nullopt);
  EXPECT_EQ(pulled[0].header("Authorization"), pushed[0].header("Authorization"));
}

TEST_F(WordsSyncTest, FailuresAreLoggedAndLeaveTheFileAsItWas) {
  save_local(edited_);
  const struct {
    const char* method;
    Reply reply;
    std::string message;
  } cases[] = {
      {"PUT", Reply::text(401, "no"), "words push failed (401 Unauthorized)"},
      {"PUT", Reply::text(200, "not json"), "error decoding response body"},
      {"GET", Reply::text(500, "oops"), "words pull failed (500 Internal Server Error)"},
      {"GET", Reply::json(200, {{"cue", nullptr}}), "error decoding response body"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto before = edited_;
    // Dirty for the PUT cases so the run pushes, clean for the GET cases so it pulls; this same
    // document is expected back unchanged.
    before.dirty = std::string_view(c.method) == "PUT";
    save_local(before);
    bed_.stub.script(c.method, ROUTE, c.reply);
    // Page events are cleared per case but logs are not, so the warning count before the run is
    // kept to expect exactly one more.
    bed_.test.pages().clear();
    const auto logged = warnings();

    sync_and_settle();

    const auto records = bed_.test.logs().matching(WARNING);
    ASSERT_EQ(records.size(), logged + 1);
    EXPECT_EQ(records.back().level, log::Level::Warn);
    EXPECT_EQ(records.back().target, LOG_TARGET);
    EXPECT_TRUE(records.back().message.starts_with(WARNING + c.message)) << records.back().message;
    EXPECT_EQ(local(), before);
    EXPECT_TRUE(event_names().empty());
  }
}

// The stand-in a missing file would get (the legacy list, marked for a push) must not go over the
// account's copy, nor a pulled copy over the file: the run fails naming the file and sends nothing.
TEST_F(WordsSyncTest, AWordsFileThatCannotBeReadIsNeitherPushedNorReplaced) {
  ASSERT_TRUE(storage::vocabulary::save_account_vocabulary(root(), {"legacy"}));
  save_local(edited_);
  const auto file = root() / storage::words::FILE_NAME;
  // The file's bytes are read before it is made unreadable, to show afterwards that nothing
  // rewrote it.
  const auto bytes = testing::read_file(file);
  // A newer server copy, at updatedAt 99, that a pull would take if the run reached it.
  bed_.stub.script("GET", ROUTE, Reply::json(200, {{"vocabulary", {"theirs"}}, {"updatedAt", 99}}));
  {
    // The file is unreadable only within this block; the checks after it read it again.
    testing::UnreadableFile unreadable(file);
    // Called directly rather than through spawn_words_sync, so the returned error itself can be
    // checked instead of a log line.
    const auto synced = sync_words_inner(bed_.app());
    ASSERT_FALSE(synced);
    EXPECT_EQ(synced.error().kind(), error::AppError::Kind::Sync);
    // The error's display text must contain the file's path.
    EXPECT_NE(synced.error().display().find(file.string()), std::string::npos)
        << synced.error().display();
  }
  EXPECT_TRUE(bed_.stub.requests("PUT", ROUTE).empty());
  EXPECT_TRUE(bed_.stub.requests("GET", ROUTE).empty());
  EXPECT_EQ(testing::read_file(file), bytes);
  EXPECT_TRUE(event_names().empty());
}

TEST_F(WordsSyncTest, PullFailureLogsTheStatus) {
  save_local(WordsDoc{});
  bed_.stub.script("GET", ROUTE, Reply::text(500, "oops"));
  sync_and_settle();
  const auto records = bed_.test.logs().matching(WARNING);
  ASSERT_EQ(records.size(), 1u);
  // The whole message is the prefix, the failing step, and the status with its reason phrase.
  EXPECT_EQ(records[0].message, "words sync failed: words pull failed (500 Internal Server Error)");
}

TEST_F(WordsSyncTest, SaveDuringThePushIsNeitherReplacedNorMarkedClean) {
  save_local(edited_);
  auto newer = edited_;
  newer.vocabulary.push_back("added meanwhile");
  // meanwhile makes a newer save happen during the push; the run must neither overwrite it nor
  // mark it clean with synced_at 42, so it stays dirty at synced_at 7.
  bed_.stub.script("PUT", ROUTE,
                   Reply::json(200, {{"updatedAt", 42}}).meanwhile([&] { save_local(newer); }));

  sync_and_settle();

  EXPECT_EQ(local(), newer);
}

TEST_F(WordsSyncTest, SaveDuringThePullIsNotReplaced) {
  save_local(WordsDoc{});
  const auto newer = doc_of({"added meanwhile"}, 0, true);
  // The pulled copy at updatedAt 9 is newer than the file's 0, yet the save made during the pull
  // is kept and no update events are sent.
  bed_.stub.script("GET", ROUTE,
                   Reply::json(200, {{"vocabulary", {"theirs"}}, {"updatedAt", 9}}).meanwhile([&] {
                     save_local(newer);
                   }));

  sync_and_settle();

  EXPECT_EQ(local(), newer);
  EXPECT_TRUE(event_names().empty());
}

TEST(WordsSyncSignedOutTest, SendsAndLogsNothing) {
  testing::AccountTestBed bed;
  // With no session the sync sends nothing and logs nothing, not even a warning.
  sync_words(bed.app());
  EXPECT_TRUE(bed.stub.requests().empty());
  EXPECT_TRUE(bed.test.logs().records().empty());
}

}  // namespace
}  // namespace tarnwick::services::words_sync
