// The hosted transcription request: the multipart form as the service receives it, and every
// answer mapped to a transcript or a provider error.

#include <gtest/gtest.h>

#include <fstream>

#include "auth/api.h"
#include "crypto/digest.h"
#include "providers/hosted/transcription_provider.h"
#include "providers/provider_error_printer.h"
#include "support/account_service_stub.h"
#include "support/scoped_analytics_opt_out.h"
#include "support/temp_dir.h"

namespace tarnwick::providers::hosted {
namespace {

using testing::AccountServiceStub;
using testing::RecordedPart;
using testing::Reply;
using Kind = ProviderError::Kind;

// A valid 16 kHz mono 16-bit WAV holding `samples`; gives its bytes.
std::string write_wav(const std::filesystem::path& path, const std::vector<int16_t>& samples) {
  // Writes low byte first (little-endian), as RIFF fields are stored.
  const auto put32 = [](std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
  };
  const auto put16 = [](std::string& out, uint16_t value) {
    out.push_back(static_cast<char>(value));
    out.push_back(static_cast<char>(value >> 8));
  };
  // Two bytes per sample, so the six fixture samples give 12 data bytes. The RIFF size is 36 + 12
  // = 48: "WAVE" (4) + the fmt chunk (8 + 16) + the data header (8).
  const auto data_size = static_cast<uint32_t>(samples.size() * 2);
  std::string bytes = "RIFF";
  put32(bytes, 36 + data_size);
  bytes += "WAVEfmt ";
  put32(bytes, 16);
  put16(bytes, 1);  // PCM
  put16(bytes, 1);  // mono
  // The fields are sample rate 16000, byte rate 16000 * 2 = 32000, block align 2 and 16 bits per
  // sample.
  put32(bytes, 16000);
  put32(bytes, 16000 * 2);
  put16(bytes, 2);
  put16(bytes, 16);
  bytes += "data";
  put32(bytes, data_size);
  // Casting to uint16_t keeps a negative sample's two's-complement bits.
  for (const int16_t sample : samples) put16(bytes, static_cast<uint16_t>(sample));
  // Binary mode writes the bytes unaltered; they are returned so tests can compare them with the
  // uploaded part.
  std::ofstream(path, std::ios::binary) << bytes;
  return bytes;
}

class HostedTranscriptionTest : public ::testing::Test {
 protected:
  // Taking the base as a parameter lets a test pass one ending in "//".
  HostedTranscriptionProvider provider(std::string base) const {
    return HostedTranscriptionProvider(
        HostedAccess{.api_base = std::make_shared<const std::string>(std::move(base)),
                     .access_token = std::make_shared<const std::string>(token_),
                     .client = client_});
  }
  HostedTranscriptionProvider provider() const { return provider(stub_.base_url()); }

  // Only the part names are compared first, so an order mismatch shows clearly.
  static std::vector<std::string> names(const std::vector<RecordedPart>& parts) {
    std::vector<std::string> names;
    for (const auto& part : parts) names.push_back(part.name);
    return names;
  }

  AccountServiceStub stub_;
  std::shared_ptr<auth::api::ApiClient> client_ = auth::api::build_api_client();
  std::string token_ = stub_.create_session("ann@example.com").access_token;
  testing::TempDir dir_;
  // The file on disk has its own name, while the form sends it as "recording.wav".
  std::filesystem::path audio_ = dir_ / "segment-0003.wav";
  // The samples include both int16 extremes.
  std::string audio_bytes_ = write_wav(audio_, {0, 1200, -1200, 32767, -32768, 5});
};

TEST_F(HostedTranscriptionTest, StreamsTheFormPartsInOrderForAPartOfARecording) {
  // The hex SHA-256 of the exact bytes on disk; it is sent as audioChecksum and expected back
  // unchanged.
  const auto checksum = crypto::sha256_hex(audio_bytes_);
  // The test runs once without and once with the analytics opt-out; the analytics header appears,
  // as "off", only when opted out.
  for (const bool opted_out : {false, true}) {
    SCOPED_TRACE(opted_out);
    testing::ScopedAnalyticsOptOut flag(opted_out);
    const auto transcript =
        provider(stub_.base_url() + "//")
            .transcribe(audio_, {.vocabulary = {"Kubernetes", "Zoë"},
                                 .language = "Auto",
                                 .part = TranscriptionPartContext{.session_id = "4f9c-session",
                                                                  .part_index = 3,
                                                                  .audio_checksum = checksum},
                                 .stop = {}});
    ASSERT_TRUE(transcript) << transcript.error().message;
    // No reply is scripted in this test, so the expected transcript is what the stub answers by
    // default.
    EXPECT_EQ(*transcript, (Transcript{.text = "hello world", .language = "en"}));

    const auto seen = stub_.requests().back();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/v1/transcribe");
    EXPECT_EQ(seen.header("Authorization"), "Bearer " + token_);
    EXPECT_EQ(seen.header("x-tarnwick-channel"), "stable");
    EXPECT_EQ(seen.header("x-tarnwick-analytics"),
              opted_out ? std::optional<std::string>("off") : std::nullopt);
    EXPECT_TRUE(seen.header("Content-Type").value_or("").starts_with("multipart/form-data"));
    // The file comes first, then vocabulary and the language fields, then the three part fields,
    // which are sent only when a part context is given.
    ASSERT_EQ(names(seen.parts),
              (std::vector<std::string>{"file", "vocabulary", "autoDetectLanguage", "language",
                                        "sessionId", "partIndex", "audioChecksum"}));
    const auto& file = seen.parts[0];
    EXPECT_EQ(file.filename, "recording.wav");
    EXPECT_EQ(file.content_type, "audio/wav");
    EXPECT_EQ(file.content, audio_bytes_);
    // The vocabulary is sent as a JSON array string. "Auto" with a capital letter is not taken as
    // auto-detection: autoDetectLanguage is "false" and "Auto" goes out as the language.
    const std::vector<std::string> fields = {
        "[\"Kubernetes\",\"Zoë\"]", "false", "Auto", "4f9c-session", "3", checksum};
    // The offset is one because part 0 is the file; every text field has no content type and no
    // filename.
    for (std::size_t i = 0; i < fields.size(); ++i) {
      SCOPED_TRACE(seen.parts[i + 1].name);
      EXPECT_EQ(seen.parts[i + 1].content, fields[i]);
      EXPECT_EQ(seen.parts[i + 1].content_type, "");
      EXPECT_EQ(seen.parts[i + 1].filename, "");
    }
  }
}

// Lower-case "auto" sets autoDetectLanguage to "true" and sends no language part. Without a part
// context the session fields are left out, leaving three parts.
TEST_F(HostedTranscriptionTest, AutoDetectionWithoutAPartSendsThreeParts) {
  ASSERT_TRUE(provider().transcribe(
      audio_, {.vocabulary = {}, .language = "auto", .part = {}, .stop = {}}));
  const auto seen = stub_.requests("POST", "/v1/transcribe").back();
  ASSERT_EQ(names(seen.parts),
            (std::vector<std::string>{"file", "vocabulary", "autoDetectLanguage"}));
  EXPECT_EQ(seen.parts[1].content, "[]");
  EXPECT_EQ(seen.parts[2].content, "true");
}

// The language code goes out as written, and a negative part index is sent as its decimal text.
TEST_F(HostedTranscriptionTest, LanguageCodeIsSentUnchangedWithNegativePartIndex) {
  ASSERT_TRUE(provider().transcribe(
      audio_,
      {.vocabulary = {},
       .language = "pt-BR",
       .part = TranscriptionPartContext{.session_id = "s", .part_index = -2, .audio_checksum = "c"},
       .stop = {}}));
  const auto seen = stub_.requests("POST", "/v1/transcribe").back();
  ASSERT_EQ(seen.parts.size(), 7u);
  EXPECT_EQ(seen.part("autoDetectLanguage")->content, "false");
  EXPECT_EQ(seen.part("language")->content, "pt-BR");
  EXPECT_EQ(seen.part("partIndex")->content, "-2");
}

// Unlike the text requests, transcript text is not trimmed. A null or missing language leaves it
// empty, extra members are ignored, and a missing text is a parse error. A 401 maps to the
// unauthorized message whatever its body.
TEST_F(HostedTranscriptionTest, AnswersBecomeTranscriptsOrErrors) {
  struct Case {
    const char* name;
    Reply reply;
    ProviderResult<Transcript> expected;
  };
  const auto failure = [](Kind kind, std::string message) {
    return ProviderResult<Transcript>(std::unexpected(ProviderError{kind, std::move(message)}));
  };
  const std::vector<Case> cases = {
      {"spaces kept", Reply::json(200, {{"text", "  hi there  "}}),
       Transcript{.text = "  hi there  ", .language = {}}},
      {"null language", Reply::json(200, {{"text", "x"}, {"language", nullptr}, {"extra", 1}}),
       Transcript{.text = "x", .language = {}}},
      {"language", Reply::json(200, {{"text", "x"}, {"language", "de"}}),
       Transcript{.text = "x", .language = "de"}},
      {"no text", Reply::json(200, {{"language", "en"}}),
       failure(Kind::Response,
               "Failed to parse transcription response: error decoding response body: missing "
               "field `text`")},
      {"server error", Reply::text(500, "boom"),
       failure(Kind::Response, "Hosted transcription error (500 Internal Server Error): boom")},
      {"empty error body", Reply::text(503, ""),
       failure(Kind::Response, "Hosted transcription error (503 Service Unavailable): ")},
      {"rejected session", Reply::json(401, {{"error", "expired"}}),
       failure(Kind::Unauthorized, "Session expired. Please sign in again.")},
      {"connection lost", Reply::dropped(),
       failure(Kind::Request,
               "Hosted transcription request failed: error sending request: Empty reply from "
               "server")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    stub_.script("POST", "/v1/transcribe", c.reply);
    EXPECT_EQ(
        provider().transcribe(audio_, {.vocabulary = {}, .language = "en", .part = {}, .stop = {}}),
        c.expected);
  }
}

// The file is opened before connecting, so no request is recorded. The fixture's own audio file is
// left in place.
TEST_F(HostedTranscriptionTest, MissingFileFailsBeforeAnyConnection) {
  const auto transcript = provider().transcribe(
      dir_ / "gone.wav", {.vocabulary = {}, .language = "auto", .part = {}, .stop = {}});
  ASSERT_FALSE(transcript);
  EXPECT_EQ(transcript.error(),
            (ProviderError{Kind::Request, "Failed to open audio file: No such file or directory"}));
  EXPECT_TRUE(stub_.requests("POST", "/v1/transcribe").empty());
  EXPECT_TRUE(std::filesystem::exists(audio_));
}

}  // namespace
}  // namespace tarnwick::providers::hosted
