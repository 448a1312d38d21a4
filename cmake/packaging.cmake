# Installation and the Debian package: the two programs in bin/, the help
# file in share/lenslog/ (installed by help/), the manual pages in
# share/man/man1/.
include(GNUInstallDirs)

install(TARGETS lenslog lenslog-db RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES docs/man/lenslog.1 docs/man/lenslog-db.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "lenslog")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text-mode equipment inventory for a photography department")
set(CPACK_PACKAGE_DESCRIPTION
    "Lenslog keeps one record per item of equipment (department, make, model, serial number, cost, vendor, notes), with three browse lists, an equipment form, three printed reports and help on F1, in any terminal of 80 x 25.")
set(CPACK_PACKAGE_CONTACT "Lenslog maintainers <maintainers@lenslog.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
include(CPack)
