# Installation layout and release packages: a Debian package for the system and the Linux
# self-extracting installer (TAVIO_update_setup.run) that installs per user and that the update
# hand-over runs with --silent. `scripts/release` builds both and prints the release row.

include(GNUInstallDirs)
install(TARGETS tavio RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/linux/tavio.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/ui/pages/shared/logo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME tavio.svg)

set(CPACK_PACKAGE_NAME "tavio")
set(CPACK_PACKAGE_VENDOR "TAVIO")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "TAVIO: desktop IPTV player")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "TAVIO <releases@tavio.invalid>")
set(CPACK_GENERATOR "DEB;STGZ")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/release")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "video")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libmpv2 | libmpv1, curl")

# The self-extracting installer: our own header (per-user target, --silent, atomic swap).
set(CPACK_STGZ_HEADER_FILE "${CMAKE_CURRENT_LIST_DIR}/linux/installer-header.sh")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)

# A package built for another version than the one compiled in gets that version stamped into
# its copy of the executable (release tooling and the update tests; the build tree is untouched).
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/StampPackageVersion.cmake")
set(TAVIO_STAMP_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/stamp-version.sh")
set(CPACK_TAVIO_STAMP_SCRIPT "${TAVIO_STAMP_SCRIPT}")
set(CPACK_TAVIO_BUILD_VERSION "${PROJECT_VERSION}")

include(CPack)
