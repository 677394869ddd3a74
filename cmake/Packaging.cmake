# Desktop integration (menu entry, icons, AppStream data, manual page) and the
# Debian package. Only the shipped program is installed: the automation build,
# the tests and the build tools stay out of both.
if(NOT VELTO_BUILD_SHELL)
  return()
endif()
include(GNUInstallDirs)

set(VELTO_APP_ID com.velto.panel)
set(VELTO_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)

install(FILES ${VELTO_PACKAGING_DIR}/${VELTO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VELTO_PACKAGING_DIR}/${VELTO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Every size the build renders from icons/icon.svg (cmake/Generated.cmake),
# under the application id, plus the drawing itself.
set(VELTO_HICOLOR ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
foreach(icon "32x32.png;32x32" "128x128.png;128x128" "128x128@2x.png;256x256")
  list(GET icon 0 file)
  list(GET icon 1 size)
  install(FILES ${VELTO_ICONS_DIR}/${file} DESTINATION ${VELTO_HICOLOR}/${size}/apps
          RENAME ${VELTO_APP_ID}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/icons/icon.svg DESTINATION ${VELTO_HICOLOR}/scalable/apps
        RENAME ${VELTO_APP_ID}.svg)

# Debian wants the manual page and the changelog compressed, without a time
# stamp in the gzip header (reproducible packages). The manual page's header
# takes the project version.
find_program(VELTO_GZIP gzip REQUIRED)
set(VELTO_PACKAGING_BUILD_DIR ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${VELTO_PACKAGING_BUILD_DIR})
configure_file(${VELTO_PACKAGING_DIR}/velto-panel.1 ${VELTO_PACKAGING_BUILD_DIR}/velto-panel.1 @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VELTO_PACKAGING_DIR}/changelog)
foreach(pair "${VELTO_PACKAGING_BUILD_DIR}/velto-panel.1;velto-panel.1.gz"
             "${VELTO_PACKAGING_DIR}/changelog;changelog.gz")
  list(GET pair 0 source)
  list(GET pair 1 compressed)
  execute_process(COMMAND ${VELTO_GZIP} -9nc ${source}
                  OUTPUT_FILE ${VELTO_PACKAGING_BUILD_DIR}/${compressed} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
install(FILES ${VELTO_PACKAGING_BUILD_DIR}/velto-panel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
set(VELTO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/velto-panel)
install(FILES ${VELTO_PACKAGING_BUILD_DIR}/changelog.gz ${VELTO_PACKAGING_DIR}/copyright
        DESTINATION ${VELTO_DOC_DIR})

# --- Debian package (cpack -G DEB in the build folder) ----------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velto-panel)
set(CPACK_PACKAGE_VENDOR Velto)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Velto Panel geliştiricileri <destek@velto.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Velto Panel — masaüstü kontrol paneli")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # velto-panel_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://velto.example/)
# CPack puts the summary above this as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Velto hesabınızın e-postasını, bildirimlerini, cihazlarını ve ayarlarını
tek bir pencerede gösterir; bildirimler ekrana sabitlenen küçük bir şerit
pencerede de görünür.")
# Libraries come from the binary; the emoji font is drawn by the web view.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-noto-color-emoji)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
