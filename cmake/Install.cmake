# What `cmake --install` puts where (GNU layout), and the Debian package CPack makes of it
# (`cpack -G DEB` in the build folder).
include(GNUInstallDirs)

install(TARGETS velmo velmo-pack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The program's data folder: the skin, the help text and the translations (also built into the
# program).
install(FILES data/mxp1.qss data/help.txt docs/help.md docs/help_en.md
        DESTINATION ${VELMO_INSTALL_DATADIR})
install(FILES ${VELMO_QM_FILES} DESTINATION ${VELMO_INSTALL_DATADIR}/translations)

# Desktop integration: the launcher entry, its icon, the pack's MIME type (offered for *.pak,
# never made the default), and the software centre's description.
install(FILES data/org.velmo.Velmo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/org.velmo.Velmo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES data/org.velmo.Velmo.mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME org.velmo.Velmo.xml)
install(FILES data/org.velmo.Velmo.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The man pages, compressed at the highest level and without a time stamp (the same bytes from
# every build).
find_program(VELMO_GZIP gzip REQUIRED)
set(velmo_man_pages)
foreach(page velmo.1 velmo-pack.1)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${VELMO_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/docs/${page} > ${CMAKE_BINARY_DIR}/man/${page}.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/${page}
    VERBATIM)
  list(APPEND velmo_man_pages ${CMAKE_BINARY_DIR}/man/${page}.gz)
endforeach()
add_custom_target(velmo_man_pages ALL DEPENDS ${velmo_man_pages})
install(FILES ${velmo_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The licence and the history, where Debian keeps them: the licence in its machine-readable
# form, and the changelog of a package made here (a native package: changelog.gz).
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog velmo_changelog_top LIMIT_COUNT 1)
if(NOT velmo_changelog_top MATCHES "^velmo \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog must open with the version ${PROJECT_VERSION}: "
                      "${velmo_changelog_top}")
endif()
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND ${VELMO_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/cmake/debian/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog
  VERBATIM)
add_custom_target(velmo_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES cmake/debian/copyright ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmo)

set(CPACK_PACKAGE_NAME velmo)
set(CPACK_PACKAGE_VENDOR "The Velmo developers")
# A placeholder address (example.org is reserved for that); set the real one when packaging.
set(VELMO_PACKAGE_CONTACT "The Velmo developers <velmo@example.org>"
    CACHE STRING "The Maintainer of the Debian package")
set(CPACK_PACKAGE_CONTACT "${VELMO_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the data pack of the game Qelvar2")
set(CPACK_PACKAGE_DESCRIPTION
    "Velmo opens the data pack of the strategy game Qelvar2, lists its item and\n"
    "period records by name, shows a record as Chinese text and writes the edited\n"
    "record back into the pack in place, as BIG5, keeping a journal so that a save\n"
    "cut short is put right on the next start. It also opens and saves unpacked\n"
    "INI files of the game and converts text files between BIG5, GBK and UTF-8\n"
    "and between simplified and traditional characters.\n"
    "\n"
    "velmo-pack works on the pack from the command line: it exports and imports\n"
    "records, tables and patches, and installs mods key by key.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY velmo)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The SVG icon engine is a plugin: no library links it, so it is named here.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, libopencc-data, shared-mime-info")
# Qt's own Chinese texts (its dialogs and standard buttons), which the Chinese interface needs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
