// The stub's signature checks: --verify, --require-signature and the signature line of --info.
//
// An archive that checks itself proves nothing: whoever forges one replaces the stub as
// well. The check that counts is made by a program the receiver already trusts (an
// installed varkstone-stub) with a key the receiver trusts: --key KEY.pub, or the keys
// of the trusted keys file.
#pragma once

#include <string>

namespace command_line {

// The exit code of a refused signature.
inline constexpr int kSignatureRefused = 1;

// The trusted keys file: $XDG_CONFIG_HOME/varkstone/trusted.pub, else
// ~/.config/varkstone/trusted.pub.
std::string TrustedKeysPath();

// --verify: says who signed the archive at path (key id, its comment, the trusted
// comment) and returns 0, or says why not and returns kSignatureRefused. keyFile null:
// the trusted keys file.
int VerifyArchive(const char* path, const char* keyFile);

// --require-signature: true when the archive at path is signed by a trusted key (keyFile,
// else the trusted keys file); otherwise says why it is refused.
bool RequireSignature(const char* path, const char* keyFile);

// --info's line for an archive that claims a signer, saying that a claim is not a check;
// nothing for an unsigned one.
void PrintSignatureClaim(const char* path);

}  // namespace command_line
