// Turns the page build's output folder into the C++ source of an asset table:
//   asset_table_gen <dist folder> <output .cpp> <qualified accessor name>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <system_error>

#include "compress.h"
#include "crypto/base64.h"
#include "crypto/digest.h"
#include "inline_scripts.h"
#include "source_writer.h"
#include "table.h"

namespace fs = std::filesystem;
using namespace tarnwick;
using namespace tarnwick::tools::asset_table_gen;

namespace {

// A file that cannot be opened also fails here, because its stream is then neither good nor at end
// of file.
std::expected<std::string, std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.good() && !in.eof()) return std::unexpected("cannot read " + path.string());
  return bytes;
}

// The policy source that admits exactly these bytes as a script.
std::string policy_source(std::string_view bytes) {
  // The base64 of the SHA-256 digest is wrapped as 'sha256-…' with the quotes, the form a
  // Content-Security-Policy hash source takes.
  const auto digest = crypto::sha256(bytes);
  return "'sha256-" + crypto::base64::encode_standard(digest) + "'";
}

std::expected<std::map<std::string, fs::path>, std::string> files_by_key(const fs::path& dist) {
  std::map<std::string, fs::path> files;
  std::error_code error;
  // The error_code overloads keep the walk from throwing; the loop stops at the first error, which
  // is reported once the loop ends.
  for (fs::recursive_directory_iterator it(dist, error), end; !error && it != end;
       it.increment(error)) {
    if (!it->is_regular_file()) continue;
    files.emplace("/" + it->path().lexically_relative(dist).generic_string(), it->path());
  }
  if (error) return std::unexpected("cannot list " + dist.string() + ": " + error.message());
  return files;
}

std::expected<Table, std::string> assemble(const fs::path& dist) {
  auto files = files_by_key(dist);
  if (!files) return std::unexpected(files.error());
  Table table;
  // Maps each content's SHA-256 to its stream index, so files with identical bytes share one
  // compressed stream.
  std::map<std::array<unsigned char, 32>, std::size_t> stream_of_content;
  for (const auto& [key, path] : *files) {
    auto bytes = read_file(path);
    if (!bytes) return std::unexpected(bytes.error());
    // try_emplace proposes the next stream index; if the hash is already present, known points at
    // the earlier index and nothing new is compressed.
    const auto [known, added] =
        stream_of_content.try_emplace(crypto::sha256(*bytes), table.streams.size());
    if (added) {
      auto stream = brotli_compress(*bytes);
      if (!stream) return std::unexpected(stream.error() + ": " + key);
      table.streams.push_back(std::move(*stream));
    }
    table.files.push_back({key, known->second});
    // A .js file is admitted by the hash of its whole contents, while an .html page gets one hash
    // per inline script body.
    if (key.ends_with(".js")) table.script_sources.push_back(policy_source(*bytes));
    if (key.ends_with(".html")) {
      Table::Page page{key, {}};
      for (const auto script : inline_scripts(*bytes)) {
        page.script_sources.push_back(policy_source(script));
      }
      table.pages.push_back(std::move(page));
    }
  }
  return table;
}

// Rewrites the output only when it changed, so an unchanged page build recompiles nothing.
bool write_if_changed(const fs::path& path, const std::string& text) {
  // A missing or unreadable old output just falls through to writing.
  if (auto old = read_file(path); old && *old == text) return true;
  // The text goes to a sibling ".tmp" file first and replaces the output by a rename only after
  // the flush succeeds.
  const auto temporary = fs::path(path).concat(".tmp");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // The inner block closes the stream before the rename.
    if (!out.flush()) return false;
  }
  std::error_code error;
  fs::rename(temporary, path, error);
  return !error;
}

}  // namespace

int main(int argc, char** argv) {
  // Exit code 2 means wrong usage, 1 means any other failure and 0 means success.
  if (argc != 4) {
    std::fprintf(stderr, "usage: asset_table_gen <dist folder> <output .cpp> <accessor>\n");
    return 2;
  }
  const fs::path dist = argv[1];
  if (!fs::is_directory(dist)) {
    std::fprintf(stderr, "asset_table_gen: %s is not a folder\n", argv[1]);
    return 1;
  }
  auto table = assemble(dist);
  if (!table) {
    std::fprintf(stderr, "asset_table_gen: %s\n", table.error().c_str());
    return 1;
  }
  if (!write_if_changed(argv[2], write_source(*table, argv[3]))) {
    std::fprintf(stderr, "asset_table_gen: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
