// BLAKE2b against digests made outside this code (tests/fixtures/blake2b_vectors.txt, from Python's
// hashlib): every digest length from 1 to 64, and messages that fill their last block exactly, the
// case where the block to flag as the last is a full one.

#include "crypto/blake2b.hpp"
#include "test_bytes.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace brindlex {
namespace {

using testing::to_hex;

struct Vector {
    std::size_t message_size = 0;
    std::size_t digest_size = 0;
    std::string digest_hex;
};

std::filesystem::path fixture_path() {
    // CTest names the source tree; a binary run by hand finds it from this file's own place.
    if (const char* source = std::getenv("BRINDLEX_SOURCE_DIR"); source != nullptr && *source != '\0') {
        return std::filesystem::path(source) / "tests/fixtures/blake2b_vectors.txt";
    }
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures/blake2b_vectors.txt";
}

std::vector<Vector> read_vectors() {
    std::ifstream in(fixture_path());
    std::vector<Vector> vectors;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.front() == '#') {
            continue;
        }
        std::istringstream fields(line);
        Vector vector;
        fields >> vector.message_size >> vector.digest_size >> vector.digest_hex;
        vectors.push_back(std::move(vector));
    }
    return vectors;
}

// The fixture's message: byte i is i % 251, so no two blocks are alike.
std::vector<std::uint8_t> message_of(std::size_t size) {
    std::vector<std::uint8_t> message(size);
    for (std::size_t i = 0; i < size; ++i) {
        message[i] = static_cast<std::uint8_t>(i % 251);
    }
    return message;
}

std::string digest_of(std::span<const std::uint8_t> message, std::size_t digest_size, std::size_t piece) {
    crypto::Blake2b hash(digest_size);
    for (std::size_t at = 0; at < message.size(); at += piece) {
        hash.update(message.subspan(at, std::min(piece, message.size() - at)));
    }
    std::vector<std::uint8_t> digest(digest_size);
    hash.final(digest);
    return to_hex(digest);
}

TEST(Blake2b, MatchesHashlibAtEveryDigestLengthAndAtFullLastBlocks) {
    const std::vector<Vector> vectors = read_vectors();
    ASSERT_EQ(vectors.size(), 133u) << fixture_path();

    std::set<std::pair<std::size_t, std::size_t>> covered;
    for (const Vector& vector : vectors) {
        covered.emplace(vector.message_size, vector.digest_size);
    }
    for (const std::size_t size : {0, 128, 256, 1024}) {
        EXPECT_TRUE(covered.contains({size, 64})) << size;
    }
    for (std::size_t digest_size = 1; digest_size <= 64; ++digest_size) {
        EXPECT_TRUE(covered.contains({128, digest_size})) << digest_size;
        EXPECT_TRUE(covered.contains({1024, digest_size})) << digest_size;
    }

    // Fed whole, a byte at a time, and in pieces that end on a block boundary or straddle one.
    const std::size_t pieces[] = {std::size_t{1} << 20, 1, 64, 100, 128};
    for (const Vector& vector : vectors) {
        const auto message = message_of(vector.message_size);
        for (const std::size_t piece : pieces) {
            EXPECT_EQ(digest_of(message, vector.digest_size, piece), vector.digest_hex)
                << vector.message_size << " bytes, digest of " << vector.digest_size << ", pieces of "
                << piece;
        }
    }
}

} // namespace
} // namespace brindlex
