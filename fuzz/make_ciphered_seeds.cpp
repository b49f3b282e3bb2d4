// Writes the seed corpus of the ciphered-file fuzz target: small ".cip" files
// under the fuzz key at the cheapest key derivation, so that the fuzzer starts
// from files that decipher.
//   make_ciphered_seeds OUTPUT_DIR
#include <cstdio>
#include <filesystem>
#include <string>

#include "ciphered_file_harness.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_ciphered_seeds OUTPUT_DIR\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path dir = argv[1];
    fs::create_directories(dir);
    // Empty, one short chunk, and enough for a second chunk.
    const std::string plains[] = {std::string(), std::string("<?xml version=\"1.0\"?><DATAPACKET/>"),
                                  std::string(70000, 'x')};
    int n = 0;
    for (const std::string& plain : plains) {
        morvane::storage::CipheredFileWriter writer;
        const fs::path out = dir / ("seed-" + std::to_string(n++) + ".cip");
        if (writer.Open(out, morvane::fuzz::kFuzzCipherKey, morvane::storage::kMinKdfLimits) !=
                morvane::storage::CipherStatus::kOk ||
            writer.Write(plain) != morvane::storage::CipherStatus::kOk ||
            writer.Commit() != morvane::storage::CipherStatus::kOk) {
            std::fprintf(stderr, "cannot write %s\n", out.c_str());
            return 1;
        }
    }
    return 0;
}
