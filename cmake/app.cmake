# The desktop program: the page build, the embedded files, the GTK/WebKitGTK shell and the two
# executables (`brindlex`, and `brindlex-e2e` with WebDriver automation compiled in).

pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(GDK_PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
find_program(BRINDLEX_NPM npm REQUIRED)

set(brindlex_ui_dir ${CMAKE_SOURCE_DIR}/ui)
set(brindlex_ui_dist ${CMAKE_BINARY_DIR}/ui-dist)
set(brindlex_ui_stamp ${CMAKE_BINARY_DIR}/ui-dist.stamp)
set(brindlex_icon ${CMAKE_SOURCE_DIR}/assets/icons/icon-256.png)
set(brindlex_embedded_source ${CMAKE_BINARY_DIR}/generated/embedded_assets.cpp)

# The page: `npm ci` when its packages are missing or stale, then `npm run build`, whenever one of
# its sources changed since the last build.
file(GLOB_RECURSE brindlex_ui_sources CONFIGURE_DEPENDS ${brindlex_ui_dir}/src/* ${brindlex_ui_dir}/public/*)
list(FILTER brindlex_ui_sources EXCLUDE REGEX "\\.test\\.(ts|tsx)$")
add_custom_command(
  OUTPUT ${brindlex_ui_stamp}
  COMMAND ${CMAKE_SOURCE_DIR}/tools/build_ui ${brindlex_ui_dir} ${brindlex_ui_dist}
  COMMAND ${CMAKE_COMMAND} -E touch ${brindlex_ui_stamp}
  DEPENDS ${brindlex_ui_sources} ${brindlex_ui_dir}/index.html ${brindlex_ui_dir}/package.json
          ${brindlex_ui_dir}/package-lock.json ${brindlex_ui_dir}/vite.config.ts ${brindlex_ui_dir}/tsconfig.json
          ${CMAKE_SOURCE_DIR}/tools/build_ui
  COMMENT "Building the page (ui/)"
  VERBATIM)

# The embedding tool runs on the build machine.
add_executable(brindlex_embed_assets ${CMAKE_SOURCE_DIR}/tools/embed_assets.cpp)
target_compile_options(brindlex_embed_assets PRIVATE ${BRINDLEX_WARNINGS})
target_link_libraries(brindlex_embed_assets PRIVATE PkgConfig::BROTLI OpenSSL::Crypto PkgConfig::GDK_PIXBUF)

add_custom_command(
  OUTPUT ${brindlex_embedded_source}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND brindlex_embed_assets ${brindlex_ui_dist} ${brindlex_icon} ${brindlex_embedded_source}
  DEPENDS ${brindlex_ui_stamp} brindlex_embed_assets ${brindlex_icon}
  COMMENT "Embedding the page's files"
  VERBATIM)

add_library(brindlex_embedded STATIC ${brindlex_embedded_source})
target_link_libraries(brindlex_embedded PUBLIC brindlex_main)

# The shell: every source of src/shell; GTK and WebKit headers stay inside it.
file(GLOB brindlex_shell_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/shell/*.cpp)
add_library(brindlex_shell STATIC ${brindlex_shell_sources})
target_include_directories(brindlex_shell PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_options(brindlex_shell PRIVATE ${BRINDLEX_WARNINGS})
target_compile_definitions(brindlex_shell PRIVATE G_LOG_DOMAIN="brindlex-shell")
target_link_libraries(brindlex_shell PUBLIC brindlex_channel PRIVATE PkgConfig::WEBKIT PkgConfig::GTK3
                                                                     nlohmann_json::nlohmann_json OpenSSL::Crypto)

# The two programs, from the same sources.
foreach(program brindlex brindlex-e2e)
  add_executable(${program} ${CMAKE_SOURCE_DIR}/src/main/main.cpp ${CMAKE_SOURCE_DIR}/src/main/app_main.cpp)
  target_compile_options(${program} PRIVATE ${BRINDLEX_WARNINGS})
  target_link_libraries(${program} PRIVATE brindlex_shell brindlex_embedded brindlex_main brindlex_core
                                           brindlex_wiping_heap)
endforeach()
target_compile_definitions(brindlex-e2e PRIVATE BRINDLEX_AUTOMATION=1)

# Redraws the committed icon files from assets/*.svg: `cmake --build <dir> --target icons`.
add_executable(brindlex_make_icons EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tools/make_icons.cpp)
target_link_libraries(brindlex_make_icons PRIVATE PkgConfig::GDK_PIXBUF)
add_custom_target(icons COMMAND brindlex_make_icons ${CMAKE_SOURCE_DIR} VERBATIM)

# `cmake --install`: the program, its desktop entry, its AppStream metainfo and its hicolor icons.
include(GNUInstallDirs)
install(TARGETS brindlex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/assets/app.brindlex.Brindlex.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/assets/app.brindlex.Brindlex.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 48 256)
  install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/icon-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME app.brindlex.Brindlex.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/assets/logo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME app.brindlex.Brindlex.svg)

# The shell's parts that need WebKit but no window (tests/shell/webkit): the settings both programs
# give their web view. WebKit's settings read GTK's, which need a display: the cases run on a
# private Xvfb of their own (xvfb-run, as the window tests' Xvfb comes from scripts/bootstrap).
file(GLOB shell_webkit_test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/shell/webkit/*.cpp)
add_executable(shell_webkit_tests ${shell_webkit_test_sources})
target_compile_options(shell_webkit_tests PRIVATE ${BRINDLEX_WARNINGS})
target_link_libraries(shell_webkit_tests PRIVATE brindlex_shell PkgConfig::WEBKIT PkgConfig::GTK3 GTest::gtest_main)
find_program(BRINDLEX_XVFB_RUN xvfb-run REQUIRED)
add_test(NAME ShellWebKit.ViewSettings COMMAND ${BRINDLEX_XVFB_RUN} -a $<TARGET_FILE:shell_webkit_tests>)
