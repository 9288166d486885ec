#include "storage/words.h"

#include "bindings/json_tokens.h"
#include "storage/file_write.h"
#include "storage/vocabulary.h"
#include "try.h"

namespace tarnwick::storage::words {

namespace {

using bindings::json_tokens::Field;
using bindings::json_tokens::Reader;
using ReadResult = std::expected<void, std::string>;

template <typename T, typename Read>
auto member(T& target, Read read) {
  return [&target, read](Reader& reader) -> ReadResult {
    target = TRY(read(reader));
    return {};
  };
}

const auto READ_STRING = [](Reader& reader) { return reader.read_string(); };

ReadResult read_snippet(Reader& reader, Snippet& snippet) {
  const Field fields[] = {{"id", {}, true, member(snippet.id, READ_STRING)},
                          {"name", {}, true, member(snippet.name, READ_STRING)},
                          {"trigger", {}, true, member(snippet.trigger, READ_STRING)},
                          {"expansion", {}, true, member(snippet.expansion, READ_STRING)}};
  return read_struct(reader, "struct Snippet", fields);
}

// Reads the text of a words file with the document's rules; the text keeps every key given twice,
// which a parsed tree would have merged.
std::expected<WordsDoc, std::string> read_words_doc(std::string_view text) {
  auto tokens = TRY(bindings::json_tokens::tokens_from_text(text));
  WordsDoc doc;
  auto read_snippets = [&doc](Reader& reader) -> ReadResult {
    std::vector<Snippet> snippets;
    TRY_VOID(reader.read_list([&snippets](Reader& inner) -> ReadResult {
      Snippet snippet;
      TRY_VOID(read_snippet(inner, snippet));
      snippets.push_back(std::move(snippet));
      return {};
    }));
    doc.snippets = std::move(snippets);
    return {};
  };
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
  TRY_VOID(bindings::json_tokens::read_all(std::move(tokens), [&](Reader& reader) {
    return read_struct(reader, "struct WordsDoc", fields);
  }));
  return doc;
}

}  // namespace

nlohmann::ordered_json to_json(const WordsDoc& doc) {
  nlohmann::ordered_json snippets = nlohmann::ordered_json::array();
  for (const auto& snippet : doc.snippets) {
    nlohmann::ordered_json entry;
    entry["id"] = snippet.id;
    entry["name"] = snippet.name;
    entry["trigger"] = snippet.trigger;
    entry["expansion"] = snippet.expansion;
    snippets.push_back(std::move(entry));
  }
  nlohmann::ordered_json out;
  out["vocabulary"] = doc.vocabulary;
  out["snippets"] = std::move(snippets);
  out["cue"] = doc.cue;
  out["syncedAt"] = doc.synced_at;
  out["dirty"] = doc.dirty;
  return out;
}

WordsDoc load_account_words(const std::filesystem::path& data_root) {
  auto text = file_write::read_file(data_root / FILE_NAME);
  if (!text) {
    WordsDoc doc;
    doc.vocabulary = vocabulary::load_account_vocabulary(data_root);
    doc.dirty = !doc.vocabulary.empty();
    return doc;
  }
  auto doc = read_words_doc(*text);
  return doc ? std::move(*doc) : WordsDoc{};
}

std::expected<void, std::string> save_account_words(const std::filesystem::path& data_root,
                                                    const WordsDoc& doc) {
  return file_write::replace_file(data_root / FILE_NAME, to_json(doc).dump(2));
}

}  // namespace tarnwick::storage::words
