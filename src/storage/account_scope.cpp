/*
 * Derives a real account's data folder from its saved tokens, naming the folder after a hash of
 * the normalized e-mail.
 */
#include "storage/account_scope.h"

#include "crypto/digest.h"
#include "text/unicode.h"

namespace tarnwick::storage::account_scope {

std::optional<std::filesystem::path> real_account_subtree(
    const std::filesystem::path& base, const std::optional<saved_session::AuthTokens>& tokens) {
  if (!tokens || tokens->anonymous) return std::nullopt;
  if (text::unicode::trim(tokens->access_token).empty() ||
      tokens->access_token == saved_session::DEV_PLACEHOLDER_TOKEN) {
    return std::nullopt;
  }
  if (!tokens->user_email) return std::nullopt;
  const auto email = text::unicode::to_lower(text::unicode::trim(*tokens->user_email));
  if (email.empty()) return std::nullopt;
  return base / ACCOUNTS_FOLDER / crypto::sha256_hex(email);
}

}  // namespace tarnwick::storage::account_scope
