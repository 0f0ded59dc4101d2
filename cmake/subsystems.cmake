# The program's libraries and what they depend on, in one place for the two builds that make them:
# the main build (g++, CMakeLists.txt) and the fuzz build (clang with libFuzzer, fuzz/CMakeLists.txt),
# which compiles the same libraries with its own compiler and flags.
#
# One static library per subsystem, from every .cpp in src/<name> unless SOURCES lists them. A
# subsystem lists what it links after LINK; dependencies point one way: main -> dispatch -> channel ->
# commands -> crypto, database -> base (and main -> shell -> channel acceptance, in cmake/app.cmake).

# Warnings apply to our own code only (its libraries, tests, tools); third-party headers come in as
# system includes.
set(BRINDLEX_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)

get_filename_component(brindlex_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

find_package(PkgConfig REQUIRED)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(ARGON2 REQUIRED IMPORTED_TARGET libargon2)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)
find_package(OpenSSL 3 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)

function(brindlex_subsystem name)
  cmake_parse_arguments(ARG "" "" "LINK;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    list(TRANSFORM ARG_SOURCES PREPEND ${brindlex_root}/src/${name}/ OUTPUT_VARIABLE sources)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${brindlex_root}/src/${name}/*.cpp)
  endif()
  if(sources)
    add_library(brindlex_${name} STATIC ${sources})
    target_include_directories(brindlex_${name} PUBLIC ${brindlex_root}/src)
    target_compile_options(brindlex_${name} PRIVATE ${BRINDLEX_WARNINGS})
    target_link_libraries(brindlex_${name} PUBLIC ${ARG_LINK})
  else()
    add_library(brindlex_${name} INTERFACE)
    target_include_directories(brindlex_${name} INTERFACE ${brindlex_root}/src)
    target_link_libraries(brindlex_${name} INTERFACE ${ARG_LINK})
  endif()
endfunction()

brindlex_subsystem(base)
brindlex_subsystem(database LINK PkgConfig::SQLITE3 brindlex_base fmt::fmt)
brindlex_subsystem(crypto LINK PkgConfig::ARGON2 OpenSSL::Crypto brindlex_base fmt::fmt)
include(${CMAKE_CURRENT_LIST_DIR}/argon2_simd.cmake)
brindlex_argon2_simd_flags(${brindlex_root})
brindlex_subsystem(commands LINK brindlex_database brindlex_crypto brindlex_base PkgConfig::ICU fmt::fmt)
brindlex_subsystem(channel LINK brindlex_commands nlohmann_json::nlohmann_json OpenSSL::Crypto fmt::fmt)
brindlex_subsystem(dispatch LINK brindlex_channel brindlex_commands brindlex_crypto fmt::fmt)
# Start-up without the desktop: configuration, page serving, process guards. The executables' own
# files (main.cpp, app_main.cpp, in cmake/app.cmake) and the allocator (wiping_heap.cpp, below) are
# not in it.
brindlex_subsystem(main
  SOURCES app_config.cpp asset_serving.cpp asset_table.cpp heap_policy.cpp ipc_token.cpp log_format.cpp
          process_guards.cpp setup_app.cpp startup_failure.cpp vault_files.cpp z85.cpp
  LINK brindlex_dispatch brindlex_database brindlex_crypto brindlex_base PkgConfig::BROTLI spdlog::spdlog fmt::fmt)
