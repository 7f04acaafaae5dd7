// The manifest's signature: a detached Ed25519 signature over the exact manifest bytes, in a file named after the
// bytes' SHA-256, so a cached signature of an older manifest can never be paired with a newer one.
#include "kavro_net/update.h"

#include "kavro_core/base64.h"
#include "update/text.h"

#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <memory>

namespace kavro_net::update {
namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};

// A signature or key longer than this is no Ed25519 one; it is refused before it is decoded whole.
constexpr std::size_t MAX_KEY_BYTES = 3072;

// The header of an RFC 8410 SubjectPublicKeyInfo holding an Ed25519 key; the 32 key bytes follow it.
constexpr std::array<unsigned char, 12> ED25519_SPKI = {0x30, 0x2A, 0x30, 0x05, 0x06, 0x03,
                                                        0x2B, 0x65, 0x70, 0x03, 0x21, 0x00};

}  // namespace

std::string_view release_key() { return KAVRO_UPDATE_KEY; }

std::string sig_name(std::string_view name, std::string_view body) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(body.data(), body.size(), digest.data(), &length, EVP_sha256(), nullptr);
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out(name);
    out += '.';
    for (unsigned int i = 0; i < length; ++i) {
        out += HEX[digest[i] >> 4];
        out += HEX[digest[i] & 0x0F];
    }
    return out + ".sig";
}

bool verify_manifest(std::string_view body, std::string_view sig_text, std::string_view key) {
    const auto signature = kavro_core::base64::decode(detail::trim_space(sig_text), MAX_KEY_BYTES);
    if (!signature || signature->size() != 64) return false;
    const auto spki = kavro_core::base64::decode(detail::trim_space(key), MAX_KEY_BYTES);
    if (!spki || spki->size() != ED25519_SPKI.size() + 32 ||
        std::memcmp(spki->data(), ED25519_SPKI.data(), ED25519_SPKI.size()) != 0)
        return false;
    const std::unique_ptr<EVP_PKEY, PkeyFree> pkey(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(spki->data()) + ED25519_SPKI.size(), 32));
    if (!pkey) return false;
    const std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature->data()), signature->size(),
                            reinterpret_cast<const unsigned char*>(body.data()), body.size()) == 1;
}

}  // namespace kavro_net::update
