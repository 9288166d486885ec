#include "storage/words.h"

#include <fmt/format.h>

#include <mutex>
#include <system_error>

#include "base/damaged_file.h"
#include "base/file_write.h"
#include "base/json_tokens.h"
#include "base/log.h"
#include "base/try.h"
#include "crypto/digest.h"
#include "storage/data_root.h"
#include "storage/vocabulary.h"

namespace tarnwick::storage::words {

namespace {

using json_tokens::Field;
using json_tokens::Reader;
using ReadResult = std::expected<void, std::string>;

constexpr std::string_view LOG_TARGET = "tarnwick_lib::storage::words";

// Serialises the writers of every words file: a read-modify-write must not interleave with another
// save.
std::mutex& words_lock() {
  // Built on first use; one mutex for every data root, so saves to different roots also wait for
  // each other.
  static std::mutex WORDS_LOCK;
  return WORDS_LOCK;
}

// Takes no lock itself: each caller holds words_lock around it.
std::expected<void, std::string> write_words(const std::filesystem::path& data_root,
                                             const WordsDoc& doc) {
  return file_write::replace_file(data_root / FILE_NAME, to_json(doc).dump(2));
}

// The returned reader holds `target` by reference, so the target must outlive it, as doc and
// snippet do here.
template <typename T, typename Read>
auto member(T& target, Read read) {
  return [&target, read](Reader& reader) -> ReadResult {
    target = TRY(read(reader));
    return {};
  };
}

const auto READ_STRING = [](Reader& reader) { return reader.read_string(); };

// Reads the text of a words file with the document's rules; the text keeps every key given twice,
// which a parsed tree would have merged.
std::expected<WordsDoc, std::string> read_words_doc(std::string_view text) {
  auto tokens = TRY(json_tokens::tokens_from_text(text));
  WordsDoc doc;
  // The snippets go into doc only once the whole list has been read.
  auto read_snippets = [&doc](Reader& reader) -> ReadResult {
    std::vector<Snippet> snippets;
    TRY_VOID(reader.read_list([&snippets](Reader& inner) -> ReadResult {
      snippets.push_back(TRY(read_snippet(inner)));
      return {};
    }));
    doc.snippets = std::move(snippets);
    return {};
  };
  // The third member is false here and true for read_snippet's required keys, so a missing key
  // keeps the WordsDoc default: no "cue" leaves DEFAULT_CUE.
  const Field fields[] = {
      {"vocabulary",
       {},
       false,
       member(doc.vocabulary, [](Reader& r) { return r.read_string_list(); })},
      {"snippets", {}, false, read_snippets},
      {"cue", {}, false, member(doc.cue, READ_STRING)},
      {"syncedAt", {}, false, member(doc.synced_at, [](Reader& r) { return r.read_i64(); })},
      {"dirty", {}, false, member(doc.dirty, [](Reader& r) { return r.read_bool(); })},
  };
  TRY_VOID(json_tokens::read_all(std::move(tokens), [&](Reader& reader) {
    return read_struct(reader, "struct WordsDoc", fields);
  }));
  return doc;
}

// No file and no folder: nothing was ever saved here. Any other failure to read (no permission,
// an I/O error, a folder in the file's place) means a file that is there.
bool is_missing(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path, error);
  // Only "no such file or directory" counts as missing; a permission or I/O error means something
  // is there.
  if (error) return error == std::errc::no_such_file_or_directory;
  return status.type() == std::filesystem::file_type::not_found;
}

// What an account without a words file has: the legacy vocabulary, to be pushed by the next sync.
WordsDoc legacy_stand_in(const std::filesystem::path& data_root) {
  WordsDoc doc;
  doc.vocabulary = vocabulary::load_account_vocabulary(data_root);
  // Only a non-empty legacy list makes it dirty, so an account with no words has nothing to
  // upload.
  doc.dirty = !doc.vocabulary.empty();
  return doc;
}

}  // namespace

nlohmann::ordered_json to_json(const Snippet& snippet) {
  nlohmann::ordered_json out;
  out["id"] = snippet.id;
  out["name"] = snippet.name;
  out["trigger"] = snippet.trigger;
  out["expansion"] = snippet.expansion;
  return out;
}

std::expected<Snippet, std::string> read_snippet(Reader& reader) {
  Snippet snippet;
  const Field fields[] = {{"id", {}, true, member(snippet.id, READ_STRING)},
                          {"name", {}, true, member(snippet.name, READ_STRING)},
                          {"trigger", {}, true, member(snippet.trigger, READ_STRING)},
                          {"expansion", {}, true, member(snippet.expansion, READ_STRING)}};
  TRY_VOID(read_struct(reader, "struct Snippet", fields));
  return snippet;
}

// Never fails: {"id": "a", "name": 5} gives id "a" and an empty name, trigger and expansion.
Snippet snippet_from_json(const nlohmann::json& value) {
  auto text = [&value](const char* key) {
    const auto found = value.find(key);
    return found != value.end() && found->is_string() ? found->get<std::string>() : std::string();
  };
  return {text("id"), text("name"), text("trigger"), text("expansion")};
}

nlohmann::ordered_json to_json(const WordsDoc& doc) {
  nlohmann::ordered_json snippets = nlohmann::ordered_json::array();
  for (const auto& snippet : doc.snippets) snippets.push_back(to_json(snippet));
  nlohmann::ordered_json out;
  out["vocabulary"] = doc.vocabulary;
  out["snippets"] = std::move(snippets);
  out["cue"] = doc.cue;
  out["syncedAt"] = doc.synced_at;
  out["dirty"] = doc.dirty;
  return out;
}

std::expected<WordsDoc, std::string> read_account_words(const std::filesystem::path& data_root) {
  if (!data_root::require_usable(data_root)) return WordsDoc{};
  const auto path = data_root / FILE_NAME;
  auto text = file_write::read_file(path);
  if (!text) {
    if (!is_missing(path)) {
      return std::unexpected(fmt::format("Cannot read {}: {}", path.string(), text.error()));
    }
    return legacy_stand_in(data_root);
  }
  auto doc = read_words_doc(*text);
  if (doc) return std::move(*doc);
  // The defaults stand in for it until the next save overwrites it: keep its bytes aside first.
  damaged_file::keep_copy_of(
      path, *text, LOG_TARGET,
      fmt::format("{} cannot be read ({}); using the default words", path.string(), doc.error()));
  // A damaged file gets the defaults, not the legacy vocabulary.
  return WordsDoc{};
}

WordsDoc load_account_words(const std::filesystem::path& data_root) {
  auto doc = read_account_words(data_root);
  if (doc) return std::move(*doc);
  log::warn(LOG_TARGET, "{}; reading without the words", doc.error());
  // Reached only when a words file exists but cannot be read; the legacy vocabulary stands in for
  // it.
  return legacy_stand_in(data_root);
}

std::expected<void, std::string> save_account_words(const std::filesystem::path& data_root,
                                                    const WordsDoc& doc) {
  // The root is checked before the lock, so a bad root fails without waiting on other writers.
  TRY_VOID(data_root::require_usable(data_root));
  std::lock_guard lock(words_lock());
  return write_words(data_root, doc);
}

std::expected<WordsDoc, std::string> update_account_words(
    const std::filesystem::path& data_root, const std::function<bool(WordsDoc&)>& edit) {
  TRY_VOID(data_root::require_usable(data_root));
  std::lock_guard lock(words_lock());
  // Read under the lock, so no save lands before the write; an unreadable file fails here, before
  // anything is written.
  auto doc = TRY(read_account_words(data_root));
  const auto before = doc;
  // Gives the copy taken before `edit`, which may have changed doc before it returned false.
  if (!edit(doc)) return before;
  TRY_VOID(write_words(data_root, doc));
  return doc;
}

std::expected<Replacement, std::string> replace_account_words_if_unchanged(
    const std::filesystem::path& data_root, const WordsDoc& loaded, const WordsDoc& replacement) {
  auto outcome = Replacement::LeftAlone;
  TRY_VOID(update_account_words(data_root, [&](WordsDoc& doc) {
    // The comparison includes syncedAt and dirty, so a sync that only moved those marks also
    // counts as a newer save.
    if (doc != loaded) return false;
    doc = replacement;
    outcome = Replacement::Written;
    return true;
  }));
  return outcome;
}

std::string revision_of(const WordsDoc& doc) {
  // The synchronisation marks are erased so that a push which only updates them keeps the
  // revision; the compact dump keeps non-ASCII text as it is and replaces invalid UTF-8 instead of
  // throwing.
  nlohmann::ordered_json edited = to_json(doc);
  edited.erase("syncedAt");
  edited.erase("dirty");
  // Sixteen hex digits: a chance collision between two copies of one document is out of reach.
  return crypto::sha256_hex(edited.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
      .substr(0, 16);
}

bool words_lock_held_for_testing() {
  // A probe that gets the lock releases it at scope end; failing to get it means a writer holds
  // it.
  std::unique_lock probe(words_lock(), std::try_to_lock);
  return !probe.owns_lock();
}

}  // namespace tarnwick::storage::words
