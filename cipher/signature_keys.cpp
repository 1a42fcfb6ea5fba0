// Public keys in minisign's text form.
#include "cipher/signature_keys.h"

#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kCommentPrefix = "untrusted comment: ";

int Sextet(char c) {
  const char* at = c == '\0' ? nullptr : std::strchr(kAlphabet, c);
  return at == nullptr ? -1 : static_cast<int>(at - kAlphabet);
}

std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return line;
}

// One key line: its Base64, then maybe blanks and a comment.
bool ParseKeyLine(std::string_view line, SigningPublicKey& key) {
  const std::size_t blank = line.find_first_of(" \t");
  std::vector<std::uint8_t> bytes;
  if (!DecodeBase64(line.substr(0, blank), bytes) || bytes.size() != kPublicKeyBytes) return false;
  if (bytes[0] != 'E' || bytes[1] != 'd') return false;
  std::memcpy(key.keyId, bytes.data() + 2, kSignatureKeyIdSize);
  std::memcpy(key.key, bytes.data() + 2 + kSignatureKeyIdSize, kSignaturePublicKeySize);
  if (blank != std::string_view::npos) key.comment = std::string(Trimmed(line.substr(blank)));
  return true;
}

}  // namespace

std::string EncodeBase64(const std::uint8_t* bytes, std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size; i += 3) {
    const std::uint32_t group = std::uint32_t{bytes[i]} << 16 | (i + 1 < size ? bytes[i + 1] << 8 : 0) |
                                (i + 2 < size ? bytes[i + 2] : 0);
    text += kAlphabet[group >> 18 & 63];
    text += kAlphabet[group >> 12 & 63];
    text += i + 1 < size ? kAlphabet[group >> 6 & 63] : '=';
    text += i + 2 < size ? kAlphabet[group & 63] : '=';
  }
  return text;
}

bool DecodeBase64(std::string_view text, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  if (text.empty() || text.size() % 4 != 0) return false;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
    if (pad == 1 && text[i + 2] == '=') return false;
    std::uint32_t group = 0;
    for (int j = 0; j < 4 - pad; ++j) {
      const int value = Sextet(text[i + static_cast<std::size_t>(j)]);
      if (value < 0) return false;
      group |= static_cast<std::uint32_t>(value) << (18 - 6 * j);
    }
    bytes.push_back(static_cast<std::uint8_t>(group >> 16));
    if (pad < 2) bytes.push_back(static_cast<std::uint8_t>(group >> 8));
    if (pad < 1) bytes.push_back(static_cast<std::uint8_t>(group));
  }
  return true;
}

bool ParsePublicKeys(std::string_view text, std::vector<SigningPublicKey>& keys, std::string& problem) {
  std::string pendingComment;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = Trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    if (line.empty() || line.front() == '#') continue;
    if (line.substr(0, kCommentPrefix.size()) == kCommentPrefix) {
      pendingComment = std::string(line.substr(kCommentPrefix.size()));
      continue;
    }
    SigningPublicKey key;
    if (!ParseKeyLine(line, key)) {
      problem = "line " + std::to_string(number) + " is not a minisign public key";
      return false;
    }
    if (key.comment.empty()) key.comment = pendingComment;
    pendingComment.clear();
    keys.push_back(key);
  }
  return true;
}

std::string PublicKeyLine(const SigningPublicKey& key) {
  std::uint8_t bytes[kPublicKeyBytes] = {'E', 'd'};
  std::memcpy(bytes + 2, key.keyId, kSignatureKeyIdSize);
  std::memcpy(bytes + 2 + kSignatureKeyIdSize, key.key, kSignaturePublicKeySize);
  return EncodeBase64(bytes, sizeof bytes);
}

std::string PublicKeyFileText(const SigningPublicKey& key) {
  return std::string(kCommentPrefix) + "minisign public key " + KeyIdText(key.keyId) + "\n" + PublicKeyLine(key) + "\n";
}

std::string KeyIdText(const std::uint8_t keyId[kSignatureKeyIdSize]) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = kSignatureKeyIdSize; i-- > 0;) {
    text += kDigits[keyId[i] >> 4];
    text += kDigits[keyId[i] & 15];
  }
  // minisign prints the number without leading zeros (its "%" PRIX64).
  const std::size_t first = text.find_first_not_of('0');
  return first == std::string::npos ? "0" : text.substr(first);
}
