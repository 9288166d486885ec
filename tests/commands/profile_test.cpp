// The profile commands: display name, username and avatar.

#include <gtest/gtest.h>
#include <sodium.h>

#include <thread>

#include "account_commands_fixture.h"
#include "auth/api/avatar_payload.h"

namespace tarnwick::commands::auth {
namespace {

using nlohmann::json;
using testing::Reply;

// Builds base64 text whose decoded length is exactly `size` bytes, each 0x7f, so tests can land on
// either side of the avatar bound; for example, size 3 encodes to 4 characters.
std::string base64_of(std::size_t size) {
  const std::string bytes(size, '\x7f');
  std::string text(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  // sodium_base64_encoded_len counts room for a terminating NUL, which sodium_bin2base64 writes;
  // dropping it leaves only the base64 characters, so the string's length matches what the service
  // would receive.
  text.pop_back();
  return text;
}

class ProfileTest : public testing::AccountCommandsTest {
 protected:
  // Every test starts signed in, so the profile commands have a stored session to update and an
  // email to check against later.
  ProfileTest() { sign_in("ann@example.com"); }

  // Turns an answer into its error text, or nothing when the command succeeded, so a case table
  // can compare refusals directly with expected strings.
  std::optional<std::string> refusal(const std::string& command, const json& args) {
    const auto answer = test().invoke(command, args);
    if (answer) return std::nullopt;
    return answer.error();
  }
};

// The name is trimmed before it is sent, but what is returned, stored and announced is the
// service's reply ("Ann B."), not the trimmed input; exactly one auth:updated event carries the
// same status the command returned.
TEST_F(ProfileTest, NameIsSentTrimmedAndTheServicesNameIsSaved) {
  stub().script("POST", "/v1/me/profile", Reply::json(200, {{"name", "Ann B."}}));
  const auto status = test().invoke("update_profile_name", {{"name", "  Ann  "}}).value();

  EXPECT_EQ(stub().requests("POST", "/v1/me/profile")[0].json, (json{{"name", "Ann"}}));
  EXPECT_EQ(status["name"], "Ann B.");
  EXPECT_EQ(bed.stored_session()->user_name, "Ann B.");
  const auto updates = test().pages().events_named("auth:updated");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].payload, status);
}

// The blank name and the avatar one byte over the bound are refused before any request goes out,
// while "taken" is refused by the stub service; none of them may store a username or announce an
// update.
TEST_F(ProfileTest, RefusedBeforeSendingOrByTheService) {
  stub().reserve_username("taken");
  struct Case {
    const char* command;
    json args;
    const char* text;
  };
  const Case cases[] = {
      {"update_profile_name", {{"name", "   "}}, "Enter a name."},
      {"update_username", {{"username", "taken"}}, "That username is taken."},
      {"upload_avatar",
       {{"dataBase64", base64_of(tarnwick::auth::api::MAX_AVATAR_BYTES + 1)},
        {"contentType", "image/png"}},
       "Image is too large. Pick an image under 1 MB."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(refusal(c.command, c.args), c.text);
  }
  EXPECT_TRUE(stub().requests("POST", "/v1/me/profile").empty());
  EXPECT_TRUE(stub().requests("POST", "/v1/me/avatar").empty());
  EXPECT_EQ(bed.stored_session()->username, std::nullopt);
  EXPECT_TRUE(test().pages().events_named("auth:updated").empty());
}

// Unlike the display name, the username is not trimmed: the spaces reach the service, the answer
// and the stored session unchanged.
TEST_F(ProfileTest, UsernameIsSentExactlyAsTyped) {
  const auto status = test().invoke("update_username", {{"username", " ann "}}).value();
  EXPECT_EQ(stub().requests("POST", "/v1/me/username")[0].json, (json{{"username", " ann "}}));
  EXPECT_EQ(status["username"], " ann ");
  EXPECT_EQ(bed.stored_session()->username, " ann ");
}

// Exactly MAX_AVATAR_BYTES is accepted; the stored session takes whatever avatar URL the upload
// returned, and removal sets it back to null in both the answer and the session.
TEST_F(ProfileTest, AvatarIsUploadedAndRemoved) {
  const auto data = base64_of(tarnwick::auth::api::MAX_AVATAR_BYTES);
  const auto uploaded =
      test().invoke("upload_avatar", {{"dataBase64", data}, {"contentType", "image/jpeg"}}).value();
  EXPECT_EQ(stub().requests("POST", "/v1/me/avatar")[0].json,
            (json{{"contentType", "image/jpeg"}, {"data", data}}));
  ASSERT_TRUE(uploaded["avatarUrl"].is_string());
  EXPECT_EQ(bed.stored_session()->avatar_url, uploaded["avatarUrl"].get<std::string>());

  const auto removed = test().invoke("remove_avatar").value();
  EXPECT_EQ(removed["avatarUrl"], nullptr);
  EXPECT_EQ(bed.stored_session()->avatar_url, std::nullopt);
}

// The content type must match exactly (no alias, other case or parameters) and base64 must be
// strict: no data-URL prefix, padding required, no spaces and no non-zero bits in the padding; on
// success the decoded size is returned, so "iVBORw==" (8 characters, 2 padding) gives 4.
TEST(AvatarPayload, OnlyExactTypesAndStrictBase64AreAccepted) {
  using tarnwick::auth::api::validate_avatar_payload;
  struct Case {
    const char* data;
    const char* type;
    const char* text;
  };
  const Case cases[] = {
      {"iVBORw==", "image/jpg", "Avatar must be a PNG or JPEG image."},
      {"iVBORw==", "IMAGE/PNG", "Avatar must be a PNG or JPEG image."},
      {"iVBORw==", "image/png; charset=binary", "Avatar must be a PNG or JPEG image."},
      {"data:image/png;base64,iVBORw==", "image/png", "Image data is not valid base64."},
      {"iVBORw", "image/png", "Image data is not valid base64."},
      {"iVBO Rw==", "image/png", "Image data is not valid base64."},
      {"iVBORx==", "image/png", "Image data is not valid base64."},  // stray bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.data) + " " + c.type);
    EXPECT_EQ(validate_avatar_payload(c.data, c.type).error().display(), c.text);
  }
  EXPECT_EQ(validate_avatar_payload("iVBORw==", "image/png").value(), 4u);
}

// Both saves wait for the session lock until both replies are in; each must keep the other's
// field.
TEST_F(ProfileTest, OverlappingSavesKeepBothConfirmedChanges) {
  // The test holds the session lock itself, so both commands block at it after their requests, and
  // their replies are in before either can save.
  auto& lock = test().state().refresh_lock;
  lock.lock();
  std::jthread name([&] { (void)test().invoke("update_profile_name", {{"name", "Ann"}}); });
  std::jthread username([&] { (void)test().invoke("update_username", {{"username", "ann"}}); });
  while (!lock.try_lock_would_queue_for_testing(2)) std::this_thread::yield();
  // Released only after two waiters are queued, so the saves overlap: each must save onto the
  // session as it stands then, not onto a copy read before the other saved.
  lock.unlock();
  name.join();
  username.join();

  const auto saved = bed.stored_session().value();
  EXPECT_EQ(saved.user_name, "Ann");
  EXPECT_EQ(saved.username, "ann");
}

TEST_F(ProfileTest, ReplyIsNotSavedIntoAnotherAccountsSession) {
  auto& lock = test().state().refresh_lock;
  lock.lock();
  std::expected<json, std::string> answer;
  std::jthread rename([&] { answer = test().invoke("update_profile_name", {{"name", "Ann"}}); });
  while (!lock.try_lock_would_queue_for_testing(1)) std::this_thread::yield();
  // Someone else signs in while Ann's reply is on its way.
  const auto other = bed.sign_in("bob@example.com");
  // Released after Bob has signed in, so the rename's reply arrives while another account's
  // session is stored; that session must stay untouched, and the answer reflects it (Bob's email
  // and name) rather than Ann's reply.
  lock.unlock();
  rename.join();

  EXPECT_EQ(bed.stored_session(), other);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["email"], "bob@example.com");
  EXPECT_EQ((*answer)["name"], "bob");
}

}  // namespace
}  // namespace tarnwick::commands::auth
