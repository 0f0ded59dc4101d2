/*
 * Chooses how an Argon2 hash is computed and runs it. run_argon2 uses the engine picked once per
 * process, preferring AVX2, then SSSE3, then the reference engine on huge pages. run_argon2_with
 * first replaces an engine the processor cannot run with ReferenceHugePages. It sends AVX2 and
 * SSSE3 work to the own core when argon2_core_accepts the input, and everything else to libargon2,
 * whose error codes then come back unchanged.
 */
#include "crypto/argon2_raw.hpp"

#include "crypto/argon2_core.hpp"
#include "crypto/working_memory.hpp"

#include <argon2.h>
#include <limits>

namespace brindlex::crypto {
namespace {

bool fits_u32(std::size_t size) {
    return size <= std::numeric_limits<std::uint32_t>::max();
}

// libargon2 takes non-const pointers but writes through them only with the CLEAR_PASSWORD and
// CLEAR_SECRET flags, which are never set here.
std::uint8_t* input_pointer(std::span<const std::uint8_t> bytes) {
    // An empty span gives a null pointer, and the length stored beside it in the context is zero.
    return bytes.empty() ? nullptr : const_cast<std::uint8_t*>(bytes.data());
}

bool cpu_has_avx2() {
    // Called before __builtin_cpu_supports so the processor data is filled in even when this runs
    // before static constructors.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

bool cpu_has_ssse3() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
}

Argon2Engine pick_fastest_engine() {
    if (cpu_has_avx2()) {
        return Argon2Engine::Avx2;
    }
    if (cpu_has_ssse3()) {
        return Argon2Engine::Ssse3;
    }
    return Argon2Engine::ReferenceHugePages;
}

int run_libargon2(const Argon2Input& input, std::span<std::uint8_t> out, bool huge_pages) {
    // argon2_context holds every length as uint32_t, so each size is checked before the casts
    // below. A password of 2^32 bytes would otherwise be passed as length 0.
    if (!fits_u32(input.password.size())) {
        return ARGON2_PWD_TOO_LONG;
    }
    if (!fits_u32(input.salt.size())) {
        return ARGON2_SALT_TOO_LONG;
    }
    if (!fits_u32(input.secret.size())) {
        return ARGON2_SECRET_TOO_LONG;
    }
    if (!fits_u32(input.associated_data.size())) {
        return ARGON2_AD_TOO_LONG;
    }
    if (!fits_u32(out.size())) {
        return ARGON2_OUTPUT_TOO_LONG;
    }
    // Versions other than 16 and 19 are refused here with ARGON2_INCORRECT_PARAMETER rather than
    // handed to argon2_ctx.
    if (input.parameters.version != ARGON2_VERSION_10 && input.parameters.version != ARGON2_VERSION_13) {
        return ARGON2_INCORRECT_PARAMETER;
    }
    const std::span<const std::uint8_t> password(reinterpret_cast<const std::uint8_t*>(input.password.data()),
                                                 input.password.size());
    argon2_context context{};
    context.out = out.data();
    context.outlen = static_cast<std::uint32_t>(out.size());
    context.pwd = input_pointer(password);
    context.pwdlen = static_cast<std::uint32_t>(password.size());
    context.salt = input_pointer(input.salt);
    context.saltlen = static_cast<std::uint32_t>(input.salt.size());
    context.secret = input_pointer(input.secret);
    context.secretlen = static_cast<std::uint32_t>(input.secret.size());
    context.ad = input_pointer(input.associated_data);
    context.adlen = static_cast<std::uint32_t>(input.associated_data.size());
    context.t_cost = input.parameters.passes;
    context.m_cost = input.parameters.memory_kib;
    context.lanes = input.parameters.lanes;
    context.threads = 1; // libargon2 would otherwise start one thread per lane
    context.version = input.parameters.version;
    // Without callbacks libargon2 allocates on its own. Only the plain Reference engine comes here
    // with huge_pages false.
    context.allocate_cbk = huge_pages ? argon2_allocate_working_memory : nullptr;
    context.free_cbk = huge_pages ? argon2_free_working_memory : nullptr;
    context.flags = ARGON2_DEFAULT_FLAGS;
    return argon2_ctx(&context, static_cast<argon2_type>(argon2_type_code(input.parameters.variant)));
}

} // namespace

// Argon2id is returned after the switch, and so is any value outside the three enumerators.
int argon2_type_code(Argon2Variant variant) {
    switch (variant) {
    case Argon2Variant::Argon2d:
        return Argon2_d;
    case Argon2Variant::Argon2i:
        return Argon2_i;
    case Argon2Variant::Argon2id:
        break;
    }
    return Argon2_id;
}

// The reference engines need no processor feature, so they, and any other value, report true.
bool argon2_engine_available(Argon2Engine engine) {
    switch (engine) {
    case Argon2Engine::Avx2:
        return cpu_has_avx2();
    case Argon2Engine::Ssse3:
        return cpu_has_ssse3();
    case Argon2Engine::Reference:
    case Argon2Engine::ReferenceHugePages:
        break;
    }
    return true;
}

Argon2Engine fastest_argon2_engine() {
    // A function-local static, so detection runs only on the first call and C++ initialises it
    // once even across threads.
    static const Argon2Engine engine = pick_fastest_engine();
    return engine;
}

int run_argon2(const Argon2Input& input, std::span<std::uint8_t> out, KdfWorkspace& workspace) {
    return run_argon2_with(fastest_argon2_engine(), input, out, workspace);
}

int run_argon2_with(Argon2Engine engine, const Argon2Input& input, std::span<std::uint8_t> out,
                    KdfWorkspace& workspace) {
    if (!argon2_engine_available(engine)) {
        // For example, Avx2 asked for on a processor with only SSSE3 goes to libargon2 on huge
        // pages, not to the SSSE3 engine.
        engine = Argon2Engine::ReferenceHugePages;
    }
    // Inputs that our core does not take go to libargon2, which refuses them with its own codes.
    const bool own_fill = engine == Argon2Engine::Avx2 || engine == Argon2Engine::Ssse3;
    if (own_fill && argon2_core_accepts(input, out.size())) {
        return run_argon2_core(input, out,
                               engine == Argon2Engine::Avx2 ? argon2_compress_avx2 : argon2_compress_ssse3,
                               workspace);
    }
    // Reaches here for both reference engines, and for AVX2 or SSSE3 when argon2_core_accepts
    // refused the input.
    return run_libargon2(input, out, engine != Argon2Engine::Reference);
}

// Parameters and salt come from the PHC string, while secret and associated data stay empty.
Argon2Input argon2_input(const PhcString& phc, std::string_view password) {
    return Argon2Input{.parameters = phc.parameters,
                       .password = password,
                       .salt = phc.salt,
                       .secret = {},
                       .associated_data = {}};
}

std::string argon2_error_text(int result) {
    return argon2_error_message(result);
}

} // namespace brindlex::crypto
