#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "storage/settings_model.h"

namespace tarnwick::providers {

// The tone asked of the clean-up: the settings model's.
using Tone = storage::models::Tone;

// Where one transcribed file sits in a longer recording.
struct TranscriptionPartContext {
  std::string session_id;
  int32_t part_index = 0;      // counted from 0
  std::string audio_checksum;  // lower-case hexadecimal SHA-256 of the file's bytes

  bool operator==(const TranscriptionPartContext&) const = default;
};

struct TranscriptionOptions {
  std::vector<std::string> vocabulary;
  // A spoken-language code, or exactly "auto" for detection by the service.
  std::string language;
  std::optional<TranscriptionPartContext> part;
  // Abandons the upload in flight once requested.
  std::stop_token stop;
};

struct Transcript {
  std::string text;  // as the service returned it, not trimmed
  std::optional<std::string> language;

  bool operator==(const Transcript&) const = default;
};

struct CleanupOptions {
  std::string output_language;  // a language code, or "same"
  std::vector<std::string> vocabulary;
  std::optional<std::string> source_language;
  double duration_secs = 0;
  Tone tone = Tone::Natural;
  // Set by a caller that replaced snippets by placeholders in the text.
  bool has_snippet_placeholders = false;
};

struct RepolishOptions {
  Tone tone = Tone::Natural;
  std::optional<std::string> source_language;
  std::vector<std::string> vocabulary;
};

struct TranslateOptions {
  std::string target_language;
  std::optional<std::string> source_language;
  std::vector<std::string> vocabulary;
};

struct CleanupResult {
  std::string text;  // trimmed of white space at both ends
  std::optional<std::string> language;

  bool operator==(const CleanupResult&) const = default;
};

// A translation: its text, trimmed of white space at both ends, and the source language the
// service detected.
struct TranslationResult {
  std::string text;
  std::optional<std::string> source_language;

  bool operator==(const TranslationResult&) const = default;
};

}  // namespace tarnwick::providers
