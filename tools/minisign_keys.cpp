// Development key pair and signatures for the updater, in minisign's formats.
//
// usage: velto_minisign keygen <public.pub> <secret.key>
//        velto_minisign sign   <secret.key> <file> <file.minisig> [trusted comment]
//
// The secret key file is written unencrypted (for development and tests only)
// with mode 0600. Signatures are the prehashed form ("ED": Ed25519 over the
// BLAKE2b-512 of the file) with a signed trusted comment.
#include "cpp_literal.hpp"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <sodium.h>
#include <string>
#include <sys/stat.h>

namespace {

// Every failure path ends here, so callers never see an error return: the message goes to stderr
// with the tool's prefix and the process exits with status 1.
[[noreturn]] void die(const std::string& message) {
    std::fprintf(stderr, "velto_minisign: %s\n", message.c_str());
    std::exit(1);
}

using Bytes = std::basic_string<unsigned char>;

// sodium_base64_encoded_len counts the terminating NUL that sodium_bin2base64 writes, so the
// string is one byte too long until pop_back drops that NUL.
std::string b64(const Bytes& bytes) {
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.pop_back();
    return out;
}

// Decoded data is always shorter than its Base64 text, so text.size() is a large enough buffer; CR
// and LF are skipped, so a trailing newline from the key file is accepted, and the result is then
// trimmed to the decoded length.
Bytes unb64(const std::string& text) {
    Bytes out(text.size(), 0);
    std::size_t len = 0;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), "\r\n", &len, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0) {
        die("bad Base64");
    }
    out.resize(len);
    return out;
}

// The bytes are printed in reverse order, for example id bytes 01 02 … 08 become
// "0807060504030201"; each snprintf writes two digits and a NUL, and the last NUL lands in
// buf[16].
std::string key_id_hex(const unsigned char* id) {
    // minisign shows the little-endian 64-bit key number in upper-case hex.
    char buf[17];
    for (int i = 0; i < 8; ++i)
        std::snprintf(buf + 2 * i, 3, "%02X", id[7 - i]);
    return buf;
}

void write_private(const std::string& path, const std::string& text) {
    const auto dir = std::filesystem::path(path).parent_path();
    std::error_code ec;
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    // With umask 077 a newly created file never gets group or other bits; the chmod afterwards
    // also covers a file that already existed, because truncating it keeps its old mode.
    const mode_t old = umask(077);
    const bool ok = velto::tools::write_file(path, text);
    umask(old);
    if (!ok || chmod(path.c_str(), 0600) != 0) die("cannot write " + path);
}

void keygen(const std::string& pub_path, const std::string& sec_path) {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES], id[8];
    crypto_sign_keypair(pk, sk);
    randombytes_buf(id, sizeof id);

    Bytes pub = {'E', 'd'};
    pub.append(id, 8).append(pk, sizeof pk);
    const std::string pub_text =
        "untrusted comment: minisign public key " + key_id_hex(id) + "\n" + b64(pub) + "\n";

    // The checksum is a 32-byte BLAKE2b over the algorithm tag, key id and secret key; it is
    // stored at the end of the secret key blob.
    Bytes checked = {'E', 'd'};
    checked.append(id, 8).append(sk, sizeof sk);
    unsigned char chk[32];
    crypto_generichash(chk, sizeof chk, checked.data(), checked.size(), nullptr, 0);
    // The blob is laid out as tag(2) + KDF tag(2) + checksum tag(2) + salt(32) + opslimit(8) +
    // memlimit(8) + id(8) + sk(64) + checksum(32) = 158 bytes, the layout that sign() checks.
    Bytes sec = {'E', 'd', 0, 0, 'B', '2'}; // no KDF: the key is stored unencrypted
    sec.append(32 + 8 + 8, 0);              // salt, opslimit, memlimit (unused)
    sec.append(id, 8).append(sk, sizeof sk).append(chk, sizeof chk);
    sodium_memzero(sk, sizeof sk);

    // The secret key is written before the public key, so a failure at this step leaves no public
    // key without its secret half.
    write_private(sec_path, "untrusted comment: minisign secret key (unencrypted, development)\n" +
                                b64(sec) + "\n");
    if (!velto::tools::write_file(pub_path, pub_text)) die("cannot write " + pub_path);
    std::printf("key id %s\npublic key: %s\nsecret key: %s\n", key_id_hex(id).c_str(),
                pub_path.c_str(), sec_path.c_str());
}

void sign(const std::string& sec_path, const std::string& file_path, const std::string& sig_path,
          std::string trusted) {
    std::string text, data;
    if (!velto::tools::read_file(sec_path, text)) die("cannot read " + sec_path);
    const auto nl = text.find('\n');
    if (nl == std::string::npos) die(sec_path + ": not a minisign secret key");
    Bytes sec = unb64(text.substr(nl + 1));
    // Zero bytes 2 and 3 mark a key with no KDF; encrypted keys are rejected rather than
    // decrypted.
    if (sec.size() != 158 || sec.compare(0, 2, Bytes{'E', 'd'}) != 0 || sec[2] != 0 ||
        sec[3] != 0) {
        die(sec_path + ": not an unencrypted minisign Ed25519 secret key");
    }
    // The offsets follow the keygen layout: 2+2+2+32+8+8 = 54 for the id, and 54+8 = 62 for the
    // 64-byte secret key.
    const unsigned char* id = sec.data() + 54;
    const unsigned char* sk = sec.data() + 62;

    if (!velto::tools::read_file(file_path, data)) die("cannot read " + file_path);
    // This uses the 64-byte BLAKE2b digest, and the file signature is made over the digest rather
    // than the file contents.
    unsigned char digest[crypto_generichash_BYTES_MAX];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(data.data()),
                       data.size(), nullptr, 0);
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, digest, sizeof digest, sk);

    if (trusted.empty()) {
        // A path with no '/' gives npos+1 = 0, so the whole path is used; for example
        // "dist/app.tar" yields "file:app.tar".
        trusted = "timestamp:" + std::to_string(std::time(nullptr)) +
                  "\tfile:" + file_path.substr(file_path.find_last_of('/') + 1) + "\thashed";
    }
    // The global signature binds the trusted comment to the file signature, so editing the comment
    // invalidates it.
    Bytes global(sig, sizeof sig);
    global.append(reinterpret_cast<const unsigned char*>(trusted.data()), trusted.size());
    unsigned char global_sig[crypto_sign_BYTES];
    crypto_sign_detached(global_sig, nullptr, global.data(), global.size(), sk);

    Bytes line = {'E', 'D'};
    line.append(id, 8).append(sig, sizeof sig);
    const std::string out = "untrusted comment: signature from velto development key\n" +
                            b64(line) + "\ntrusted comment: " + trusted + "\n" +
                            b64(Bytes(global_sig, sizeof global_sig)) + "\n";
    if (!velto::tools::write_file(sig_path, out)) die("cannot write " + sig_path);
}

} // namespace

int main(int argc, char** argv) {
    if (sodium_init() < 0) die("libsodium failed to initialise");
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "keygen" && argc == 4) {
        keygen(argv[2], argv[3]);
    } else if (mode == "sign" && (argc == 5 || argc == 6)) {
        // With five arguments the trusted comment passed on is empty, which makes sign() build the
        // default one.
        sign(argv[2], argv[3], argv[4], argc == 6 ? argv[5] : "");
    } else {
        die("usage: velto_minisign keygen <public.pub> <secret.key> | sign <secret.key> <file> "
            "<file.minisig> [trusted comment]");
    }
    return 0;
}
