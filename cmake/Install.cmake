# What `cmake --install` puts where (GNU layout), and the Debian package CPack makes of it
# (`cpack -G DEB` in the build folder).
include(GNUInstallDirs)

install(TARGETS velmo velmo-pack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The program's data folder: the skin and the help text (also built into the program), and the
# translations once there are any (${VELMO_INSTALL_DATADIR}/translations).
install(FILES data/mxp1.qss data/help.txt DESTINATION ${VELMO_INSTALL_DATADIR})

# Desktop integration: the launcher entry, its icon, the pack's MIME type (offered for *.pak,
# never made the default), and the software centre's description.
install(FILES data/org.velmo.Velmo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/org.velmo.Velmo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES data/org.velmo.Velmo.mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME org.velmo.Velmo.xml)
install(FILES data/org.velmo.Velmo.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES docs/velmo.1 docs/velmo-pack.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME velmo)
set(CPACK_PACKAGE_VENDOR "The Velmo developers")
set(CPACK_PACKAGE_CONTACT "The Velmo developers <velmo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Editor for the data pack of the game Qelvar2")
set(CPACK_PACKAGE_INSTALL_DIRECTORY velmo)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The SVG icon engine is a plugin: no library links it, so it is named here.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, libopencc-data, shared-mime-info")
include(CPack)
