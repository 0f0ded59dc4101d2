#include "crypto/argon2_core.hpp"

#include "crypto/blake2b.hpp"

#include <algorithm>
#include <argon2.h>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <openssl/crypto.h>

namespace brindlex::crypto {
namespace {

static_assert(std::endian::native == std::endian::little, "blocks are read and written in host order");

constexpr std::uint32_t sync_points = 4; // slices per lane
constexpr std::uint32_t addresses_per_block = argon2_block_words;
constexpr std::size_t seed_size = 64 + 8; // H0, then the block number and the lane

std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::uint32_t type_code(Argon2Variant variant) {
    return static_cast<std::uint32_t>(argon2_type_code(variant));
}

// H': BLAKE2b for outputs up to 64 bytes, else a chain of 64-byte digests of which each gives its
// first 32 bytes and the last one all of it.
void long_hash(std::span<std::uint8_t> out, std::span<const std::uint8_t> input) {
    const auto out_size = static_cast<std::uint32_t>(out.size());
    if (out.size() <= Blake2b::max_digest_size) {
        Blake2b hash(out.size());
        hash.update_le32(out_size);
        hash.update(input);
        hash.final(out);
        return;
    }
    std::array<std::uint8_t, Blake2b::max_digest_size> link{};
    {
        Blake2b hash(link.size());
        hash.update_le32(out_size);
        hash.update(input);
        hash.final(link);
    }
    constexpr std::size_t half = Blake2b::max_digest_size / 2;
    std::memcpy(out.data(), link.data(), half);
    std::size_t written = half;
    while (out.size() - written > link.size()) {
        Blake2b hash(link.size());
        hash.update(link);
        hash.final(link);
        std::memcpy(out.data() + written, link.data(), half);
        written += half;
    }
    // The last link, of the length still missing.
    Blake2b hash(out.size() - written);
    hash.update(link);
    hash.final(out.subspan(written));
    OPENSSL_cleanse(link.data(), link.size());
}

class Filler {
public:
    Filler(const Argon2Input& input, Argon2Block* memory, Argon2Compress compress)
        : memory_(memory), compress_(compress), type_(type_code(input.parameters.variant)),
          version_(input.parameters.version), passes_(input.parameters.passes),
          lanes_(input.parameters.lanes),
          segment_length_(input.parameters.memory_kib / (sync_points * lanes_)),
          lane_length_(segment_length_ * sync_points) {}

    std::size_t block_count() const { return std::size_t{lane_length_} * lanes_; }

    // The first two blocks of every lane, from H0.
    void seed(std::span<const std::uint8_t, 64> h0) {
        std::array<std::uint8_t, seed_size> input{};
        std::array<std::uint8_t, sizeof(Argon2Block)> block{};
        std::memcpy(input.data(), h0.data(), h0.size());
        for (std::uint32_t lane = 0; lane < lanes_; ++lane) {
            for (std::uint32_t index = 0; index < 2; ++index) {
                store_le32(input.data() + 64, index);
                store_le32(input.data() + 68, lane);
                long_hash(block, input);
                std::memcpy(memory_[std::size_t{lane} * lane_length_ + index].v, block.data(), block.size());
            }
        }
        OPENSSL_cleanse(input.data(), input.size());
        OPENSSL_cleanse(block.data(), block.size());
    }

    // Slice by slice, as libargon2 does on one thread. The segments of one slice never reference
    // each other, so up to four of them are filled a block of each in turn: while one block waits for
    // its reference block to come from memory, the others compute. The result is the same as filling
    // them one after another.
    void fill() {
        for (std::uint32_t pass = 0; pass < passes_; ++pass) {
            for (std::uint32_t slice = 0; slice < sync_points; ++slice) {
                for (std::uint32_t lane = 0; lane < lanes_; lane += lanes_interleaved) {
                    fill_segments(pass, slice, lane, std::min(lanes_interleaved, lanes_ - lane));
                }
            }
        }
    }

    // The tag: H' over the XOR of every lane's last block.
    void finish(std::span<std::uint8_t> out) const {
        Argon2Block last = memory_[lane_length_ - 1];
        for (std::uint32_t lane = 1; lane < lanes_; ++lane) {
            const Argon2Block& block = memory_[std::size_t{lane} * lane_length_ + lane_length_ - 1];
            for (unsigned w = 0; w < argon2_block_words; ++w) {
                last.v[w] ^= block.v[w];
            }
        }
        std::array<std::uint8_t, sizeof(Argon2Block)> bytes{};
        std::memcpy(bytes.data(), last.v, bytes.size());
        long_hash(out, bytes);
        OPENSSL_cleanse(bytes.data(), bytes.size());
        OPENSSL_cleanse(&last, sizeof last);
    }

private:
    static void store_le32(std::uint8_t* out, std::uint32_t value) { std::memcpy(out, &value, 4); }

    // Argon2id takes its reference blocks data-independently in the first half of the first pass.
    bool data_independent(std::uint32_t pass, std::uint32_t slice) const {
        return type_ == Argon2_i || (type_ == Argon2_id && pass == 0 && slice < sync_points / 2);
    }

    // The position within the reference lane. J1 maps non-uniformly, favouring the most recent, onto
    // the blocks that may be referenced: in the own lane every finished block but the previous one; in
    // another lane those of its finished segments (but their last, for the first block of a segment).
    std::uint32_t reference_index(std::uint32_t pass, std::uint32_t slice, std::uint32_t index,
                                  std::uint32_t j1, bool same_lane) const {
        std::uint32_t area = 0;
        if (pass == 0) {
            if (slice == 0) {
                area = index - 1;
            } else if (same_lane) {
                area = slice * segment_length_ + index - 1;
            } else {
                area = slice * segment_length_ - (index == 0 ? 1 : 0);
            }
        } else if (same_lane) {
            area = lane_length_ - segment_length_ + index - 1;
        } else {
            area = lane_length_ - segment_length_ - (index == 0 ? 1 : 0);
        }
        std::uint64_t relative = j1;
        relative = (relative * relative) >> 32;
        relative = area - 1 - ((std::uint64_t{area} * relative) >> 32);
        const std::uint32_t start =
            (pass == 0 || slice == sync_points - 1) ? 0 : (slice + 1) * segment_length_;
        // (start + relative) mod lane length, both being below it: one subtraction, not a division.
        const std::uint64_t position = start + relative;
        return static_cast<std::uint32_t>(position >= lane_length_ ? position - lane_length_ : position);
    }

    // The block that position `index` of a segment references, chosen by its pseudo-random word:
    // J2 (the high half) picks the lane, except in the first slice of the first pass; J1 the block.
    const Argon2Block* reference_block(std::uint32_t pass, std::uint32_t slice, std::uint32_t lane,
                                       std::uint32_t index, std::uint64_t pseudo_random) const {
        const std::uint32_t reference_lane =
            (pass == 0 && slice == 0) ? lane : static_cast<std::uint32_t>(pseudo_random >> 32) % lanes_;
        const std::uint32_t reference = reference_index(
            pass, slice, index, static_cast<std::uint32_t>(pseudo_random), reference_lane == lane);
        return &memory_[std::size_t{reference_lane} * lane_length_ + reference];
    }

    // Each block references one at a place in memory that is unknown until just before; loading it
    // early hides most of the wait for main memory.
    static void prefetch(const Argon2Block* block) {
        for (std::size_t line = 0; line < sizeof(Argon2Block); line += 64) {
            __builtin_prefetch(reinterpret_cast<const char*>(block) + line);
        }
    }

    struct NextBlock {
        const Filler* filler;
        std::uint32_t pass, slice, lane, index;
    };

    // Data-dependent addressing: the next block's reference follows from the first word of this one.
    static const Argon2Block* next_reference(const void* context, std::uint64_t first_word) {
        const auto& next = *static_cast<const NextBlock*>(context);
        return next.filler->reference_block(next.pass, next.slice, next.lane, next.index, first_word);
    }

    static constexpr std::uint32_t lanes_interleaved = 4;

    // One segment being filled: where it is and, for data-independent addressing, the counter block
    // and the current block of 128 pseudo-random words.
    struct Segment {
        std::uint32_t pass, slice, lane;
        bool independent;
        Argon2Block counter_block;
        Argon2Block addresses;
    };

    void next_addresses(Segment& segment) const {
        const Argon2Block zero{};
        ++segment.counter_block.v[6];
        compress_(&zero, &segment.counter_block, &segment.addresses, false, nullptr);
        compress_(&zero, &segment.addresses, &segment.addresses, false, nullptr);
    }

    void start_segment(Segment& segment, std::uint32_t pass, std::uint32_t slice, std::uint32_t lane) const {
        segment = Segment{pass, slice, lane, data_independent(pass, slice), {}, {}};
        if (segment.independent) {
            segment.counter_block.v[0] = pass;
            segment.counter_block.v[1] = lane;
            segment.counter_block.v[2] = slice;
            segment.counter_block.v[3] = block_count();
            segment.counter_block.v[4] = passes_;
            segment.counter_block.v[5] = type_;
            if (pass == 0 && slice == 0) {
                next_addresses(segment); // its first two blocks are seeded, not computed
            }
        }
    }

    void fill_segments(std::uint32_t pass, std::uint32_t slice, std::uint32_t first_lane,
                       std::uint32_t count) {
        std::array<Segment, lanes_interleaved> segments;
        for (std::uint32_t i = 0; i < count; ++i) {
            start_segment(segments[i], pass, slice, first_lane + i);
        }
        const std::uint32_t first = (pass == 0 && slice == 0) ? 2 : 0; // the seeded blocks
        for (std::uint32_t index = first; index < segment_length_; ++index) {
            for (std::uint32_t i = 0; i < count; ++i) {
                fill_block(segments[i], index);
            }
        }
    }

    void fill_block(Segment& segment, std::uint32_t index) {
        const std::uint32_t pass = segment.pass;
        const std::uint32_t slice = segment.slice;
        const std::uint32_t lane = segment.lane;
        const std::size_t lane_start = std::size_t{lane} * lane_length_;
        const std::uint32_t column = slice * segment_length_ + index;
        const std::size_t current = lane_start + column;
        const std::size_t previous = column == 0 ? lane_start + lane_length_ - 1 : current - 1;
        const bool last = index + 1 == segment_length_;
        NextBlock next{this, pass, slice, lane, index + 1};
        const Argon2FirstWord announce{next_reference, &next};
        const Argon2FirstWord* first_word = nullptr;
        std::uint64_t pseudo_random = 0;
        if (segment.independent) {
            if (index % addresses_per_block == 0) {
                next_addresses(segment);
            }
            pseudo_random = segment.addresses.v[index % addresses_per_block];
            if (!last && next.index % addresses_per_block != 0) {
                prefetch(reference_block(pass, slice, lane, next.index,
                                         segment.addresses.v[next.index % addresses_per_block]));
            }
        } else {
            pseudo_random = memory_[previous].v[0];
            first_word = last ? nullptr : &announce;
        }
        const bool with_xor = pass != 0 && version_ != ARGON2_VERSION_10;
        compress_(&memory_[previous], reference_block(pass, slice, lane, index, pseudo_random),
                  &memory_[current], with_xor, first_word);
    }

    Argon2Block* memory_;
    Argon2Compress compress_;
    std::uint32_t type_;
    std::uint32_t version_;
    std::uint32_t passes_;
    std::uint32_t lanes_;
    std::uint32_t segment_length_;
    std::uint32_t lane_length_;
};

// H0: BLAKE2b-512 over the parameters and every input, each input preceded by its length.
std::array<std::uint8_t, 64> initial_hash(const Argon2Input& input, std::size_t out_size) {
    Blake2b hash(64);
    hash.update_le32(input.parameters.lanes);
    hash.update_le32(static_cast<std::uint32_t>(out_size));
    hash.update_le32(input.parameters.memory_kib);
    hash.update_le32(input.parameters.passes);
    hash.update_le32(input.parameters.version);
    hash.update_le32(type_code(input.parameters.variant));
    for (const auto bytes : {bytes_of(input.password), input.salt, input.secret, input.associated_data}) {
        hash.update_le32(static_cast<std::uint32_t>(bytes.size()));
        hash.update(bytes);
    }
    std::array<std::uint8_t, 64> h0{};
    hash.final(h0);
    return h0;
}

} // namespace

bool argon2_core_accepts(const Argon2Input& input, std::size_t out_size) {
    constexpr std::size_t u32_max = std::numeric_limits<std::uint32_t>::max();
    const auto fits = [](std::size_t size) {
        return size <= u32_max;
    };
    return out_size >= ARGON2_MIN_OUTLEN && fits(out_size) && fits(input.password.size()) &&
           input.salt.size() >= ARGON2_MIN_SALT_LENGTH && fits(input.salt.size()) &&
           fits(input.secret.size()) && fits(input.associated_data.size()) &&
           (input.parameters.version == ARGON2_VERSION_10 || input.parameters.version == ARGON2_VERSION_13) &&
           input.parameters.passes >= 1 && input.parameters.lanes >= ARGON2_MIN_LANES &&
           input.parameters.lanes <= ARGON2_MAX_LANES &&
           std::uint64_t{input.parameters.memory_kib} >=
               std::uint64_t{2} * sync_points * input.parameters.lanes;
}

int run_argon2_core(const Argon2Input& input, std::span<std::uint8_t> out, Argon2Compress compress,
                    KdfWorkspace& workspace) {
    const std::uint32_t segment_length = input.parameters.memory_kib / (sync_points * input.parameters.lanes);
    const std::size_t block_count = std::size_t{segment_length} * sync_points * input.parameters.lanes;
    std::uint8_t* memory = workspace.acquire(block_count * sizeof(Argon2Block));
    if (memory == nullptr) {
        return ARGON2_MEMORY_ALLOCATION_ERROR;
    }
    const KdfWorkspaceWipe wipe(workspace);
    Filler filler(input, reinterpret_cast<Argon2Block*>(memory), compress);
    auto h0 = initial_hash(input, out.size());
    filler.seed(h0);
    OPENSSL_cleanse(h0.data(), h0.size());
    filler.fill();
    filler.finish(out);
    return ARGON2_OK;
}

} // namespace brindlex::crypto
