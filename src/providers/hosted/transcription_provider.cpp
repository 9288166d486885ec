/*
 * Uploads one audio file for transcription. It first checks that the file opens, then builds a
 * multipart form carrying the file by path, the vocabulary, the language choice and, for a part of
 * a longer recording, that part's place. It posts the form and maps the judged answer into a
 * Transcript. The caller's stop token travels with the request.
 */
#include "providers/hosted/transcription_provider.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <system_error>

#include "providers/hosted/answers.h"

namespace tarnwick::providers::hosted {

namespace {

using auth::api::FormPart;

// The file is opened here only to learn that it can be: a missing or unreadable file must fail
// before any connection is made. The client reopens it by path and streams it.
std::expected<void, ProviderError> check_readable(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Kind Request, so an unreadable file is reported like a failed send, with the system's
    // message for that errno.
    return std::unexpected(ProviderError::request(
        "Failed to open audio file: " + std::error_code(errno, std::generic_category()).message()));
  }
  ::close(fd);
  return {};
}

auth::api::MultipartForm transcription_form(std::filesystem::path audio_path,
                                            TranscriptionOptions options) {
  auth::api::MultipartForm form;
  form.push_back(
      FormPart::file_stream("file", std::move(audio_path), "recording.wav", "audio/wav"));
  // The vocabulary goes as one compact JSON array text; invalid UTF-8 in an entry is replaced
  // rather than making the dump throw.
  form.push_back(FormPart::text(
      "vocabulary", nlohmann::json(options.vocabulary)
                        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
  // Only the exact string "auto" selects detection, and then no "language" part is sent; "en"
  // sends autoDetectLanguage false and language en.
  const bool detect = options.language == "auto";
  form.push_back(FormPart::text("autoDetectLanguage", detect ? "true" : "false"));
  if (!detect) form.push_back(FormPart::text("language", std::move(options.language)));
  if (options.part) {
    form.push_back(FormPart::text("sessionId", std::move(options.part->session_id)));
    form.push_back(FormPart::text("partIndex", std::to_string(options.part->part_index)));
    form.push_back(FormPart::text("audioChecksum", std::move(options.part->audio_checksum)));
  }
  return form;
}

}  // namespace

ProviderResult<Transcript> HostedTranscriptionProvider::transcribe(
    std::filesystem::path audio_path, TranscriptionOptions options) const {
  if (auto readable = check_readable(audio_path); !readable) {
    return std::unexpected(std::move(readable).error());
  }
  auto request = access_.request(auth::api::Method::Post, "/v1/transcribe");
  // Taken before `options` is moved into the form below.
  request.stop = options.stop;
  request.body = transcription_form(std::move(audio_path), std::move(options));

  auto answer =
      judge_hosted_answer<TranscriptionResponse>(access_.client->send(request), "transcription");
  if (!answer) return std::unexpected(std::move(answer).error());
  return Transcript{.text = std::move(answer->text), .language = std::move(answer->language)};
}

}  // namespace tarnwick::providers::hosted
