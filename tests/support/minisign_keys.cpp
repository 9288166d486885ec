#include "support/minisign_keys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "crypto/base64.h"

namespace tarnwick::testing {

namespace {

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void run(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  EXPECT_EQ(status, 0) << command;
}

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

}  // namespace

MinisignKeys::MinisignKeys(std::filesystem::path folder) : folder_(std::move(folder)) {
  run("minisign -G -f -W -p " + quoted(folder_ / "key.pub") + " -s " + quoted(folder_ / "key.sec"));
}

std::string MinisignKeys::public_key_setting() const {
  const auto file = read_all(folder_ / "key.pub");
  return crypto::base64::encode_standard(
      {reinterpret_cast<const unsigned char*>(file.data()), file.size()});
}

std::string MinisignKeys::sign(std::string_view bytes, Format format,
                               std::string_view trusted_comment) const {
  const auto message = folder_ / "message";
  const auto signature = folder_ / "message.minisig";
  std::ofstream(message, std::ios::binary) << bytes;
  run("minisign -S " + std::string(format == Format::Legacy ? "-l " : "") + "-s " +
      quoted(folder_ / "key.sec") + " -m " + quoted(message) + " -x " + quoted(signature) +
      " -t '" + std::string(trusted_comment) + "'");
  return read_all(signature);
}

std::string MinisignKeys::manifest_signature(std::string_view bytes, Format format) const {
  const auto file = sign(bytes, format);
  return crypto::base64::encode_standard(
      {reinterpret_cast<const unsigned char*>(file.data()), file.size()});
}

}  // namespace tarnwick::testing
