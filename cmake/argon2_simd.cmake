# Argon2's vectorised block compression: each instruction set in its own translation unit, with its
# flag there alone (the program itself stays at the x86-64 baseline; the choice is made at run time).
# Optimised in every build type: unoptimised intrinsics are many times slower, and the debug and
# sanitizer builds run the same long differential tests.
function(brindlex_argon2_simd_flags source_dir)
  set_source_files_properties(${source_dir}/src/crypto/argon2_block_avx2.cpp PROPERTIES COMPILE_OPTIONS "-mavx2;-O3")
  set_source_files_properties(${source_dir}/src/crypto/argon2_block_ssse3.cpp PROPERTIES COMPILE_OPTIONS "-mssse3;-O3")
endfunction()
