# Generated sources of the core's bottom layer (velto_lib): compiled-in
# settings and permission table, the embedded web build, and the icons.
# Included from src/CMakeLists.txt after velto_lib is defined.

find_package(PNG REQUIRED)
find_program(VELTO_RSVG_CONVERT rsvg-convert)
if(NOT VELTO_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert not found (Debian package librsvg2-bin); it renders icons/icon.svg")
endif()

set(VELTO_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(VELTO_ICONS_DIR ${CMAKE_BINARY_DIR}/icons CACHE INTERNAL "Generated icons (32x32.png, 128x128.png, 128x128@2x.png, icon.ico, icon.icns)")
file(MAKE_DIRECTORY ${VELTO_GENERATED_DIR} ${VELTO_ICONS_DIR})

# --- build tools -------------------------------------------------------------
set(VELTO_TOOLS_DIR ${CMAKE_SOURCE_DIR}/tools)
add_executable(velto_gen_build_config ${VELTO_TOOLS_DIR}/gen_build_config.cpp)
target_link_libraries(velto_gen_build_config PRIVATE nlohmann_json::nlohmann_json PkgConfig::SODIUM)
add_executable(velto_embed_assets ${VELTO_TOOLS_DIR}/embed_assets.cpp)
target_link_libraries(velto_embed_assets PRIVATE PkgConfig::BROTLI PkgConfig::SODIUM)
add_executable(velto_icon_pack ${VELTO_TOOLS_DIR}/icon_pack.cpp)
target_link_libraries(velto_icon_pack PRIVATE PNG::PNG)
foreach(tool velto_gen_build_config velto_embed_assets velto_icon_pack)
  target_compile_options(${tool} PRIVATE ${VELTO_WARNINGS})
endforeach()

# --- settings and permissions -----------------------------------------------
set(VELTO_UPDATE_KEY_FILE ${CMAKE_SOURCE_DIR}/config/update-key.pub)
add_custom_command(
  OUTPUT ${VELTO_GENERATED_DIR}/velto_build_config.hpp ${VELTO_GENERATED_DIR}/permissions_table.cpp
  COMMAND velto_gen_build_config
          ${VELTO_GENERATED_DIR}/velto_build_config.hpp
          ${VELTO_GENERATED_DIR}/permissions_table.cpp
          ${CMAKE_SOURCE_DIR}/config/capabilities.json
          "${VELTO_SERVICE_ORIGIN}" "${VELTO_SPEEDTEST_URL}" "${VELTO_SUPPORT_ADDRESS}"
          "${VELTO_UPDATE_PUBKEY}" ${VELTO_UPDATE_KEY_FILE}
  DEPENDS velto_gen_build_config ${CMAKE_SOURCE_DIR}/config/capabilities.json ${VELTO_UPDATE_KEY_FILE}
  COMMENT "Generating compiled-in settings and page permissions"
  VERBATIM)

# --- version -----------------------------------------------------------------
# The project version in CMakeLists.txt is the only place it is written.
file(CONFIGURE OUTPUT ${VELTO_GENERATED_DIR}/velto_version.hpp
  CONTENT "// Generated from the project version in CMakeLists.txt. Do not edit.
#pragma once
#include <string_view>

namespace velto::generated {
inline constexpr std::string_view VERSION = \"@PROJECT_VERSION@\";
} // namespace velto::generated
"
  @ONLY)

# --- embedded web build ------------------------------------------------------
if(NOT EXISTS ${VELTO_WEB_DIST}/index.html)
  message(FATAL_ERROR "The web build is missing (${VELTO_WEB_DIST}/index.html): run npm run build -w web first")
endif()
# Re-globbed on every build, so Vite's new hashed file names are picked up.
file(GLOB_RECURSE VELTO_WEB_FILES CONFIGURE_DEPENDS ${VELTO_WEB_DIST}/*)
add_custom_command(
  OUTPUT ${VELTO_GENERATED_DIR}/embedded_assets.cpp
  COMMAND velto_embed_assets ${VELTO_WEB_DIST} ${VELTO_GENERATED_DIR}/embedded_assets.cpp
  DEPENDS velto_embed_assets ${VELTO_WEB_FILES}
  COMMENT "Embedding the web build from ${VELTO_WEB_DIST}"
  VERBATIM)

# --- icons -------------------------------------------------------------------
set(VELTO_ICON_SVG ${CMAKE_SOURCE_DIR}/icons/icon.svg)
set(VELTO_ICON_PNGS)
foreach(icon "32x32.png;32" "128x128.png;128" "128x128@2x.png;256")
  list(GET icon 0 name)
  list(GET icon 1 px)
  add_custom_command(
    OUTPUT ${VELTO_ICONS_DIR}/${name}
    COMMAND ${VELTO_RSVG_CONVERT} -w ${px} -h ${px} -o ${VELTO_ICONS_DIR}/${name} ${VELTO_ICON_SVG}
    DEPENDS ${VELTO_ICON_SVG}
    VERBATIM)
  list(APPEND VELTO_ICON_PNGS ${VELTO_ICONS_DIR}/${name})
endforeach()
foreach(format ico icns)
  add_custom_command(
    OUTPUT ${VELTO_ICONS_DIR}/icon.${format}
    COMMAND velto_icon_pack ${format} ${VELTO_ICONS_DIR}/icon.${format} ${VELTO_ICON_PNGS}
    DEPENDS velto_icon_pack ${VELTO_ICON_PNGS}
    VERBATIM)
endforeach()
add_custom_command(
  OUTPUT ${VELTO_GENERATED_DIR}/window_icon.cpp
  COMMAND velto_icon_pack rgba ${VELTO_GENERATED_DIR}/window_icon.cpp ${VELTO_ICONS_DIR}/32x32.png
  DEPENDS velto_icon_pack ${VELTO_ICONS_DIR}/32x32.png
  VERBATIM)
add_custom_target(velto_icons ALL
  DEPENDS ${VELTO_ICON_PNGS} ${VELTO_ICONS_DIR}/icon.ico ${VELTO_ICONS_DIR}/icon.icns)

# --- into the bottom layer ----------------------------------------------------
set(VELTO_GENERATED_SOURCES
  ${VELTO_GENERATED_DIR}/permissions_table.cpp
  ${VELTO_GENERATED_DIR}/embedded_assets.cpp
  ${VELTO_GENERATED_DIR}/window_icon.cpp)
target_sources(velto_lib PRIVATE ${VELTO_GENERATED_DIR}/velto_build_config.hpp ${VELTO_GENERATED_SOURCES})
# Generated tables are data; our warning set is for hand-written code.
set_source_files_properties(${VELTO_GENERATED_SOURCES} PROPERTIES COMPILE_OPTIONS "-w")
add_dependencies(velto_lib velto_icons)
