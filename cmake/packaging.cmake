# Installation and the Debian package: the two programs in bin/, the help
# file in share/lenslog/ (installed by help/), the manual pages, compressed,
# in share/man/man1/, the copyright file and the compressed changelog in
# share/doc/lenslog/, and the bash completion of lenslog-db where
# bash-completion looks for it.
include(GNUInstallDirs)
find_program(LENSLOG_GZIP gzip REQUIRED)

# The manual pages carry the project's version in their header.
set(lenslog_docs ${CMAKE_BINARY_DIR}/docs)
set(lenslog_compressed)
foreach(page lenslog.1 lenslog-db.1)
  configure_file(docs/man/${page}.in ${lenslog_docs}/${page} @ONLY)
  list(APPEND lenslog_compressed ${lenslog_docs}/${page})
endforeach()
configure_file(packaging/changelog ${lenslog_docs}/changelog COPYONLY)
list(APPEND lenslog_compressed ${lenslog_docs}/changelog)

# gzip -n: no name or time stamp inside, so that the same text always
# compresses to the same bytes.
set(lenslog_gz)
foreach(file ${lenslog_compressed})
  add_custom_command(
    OUTPUT ${file}.gz
    COMMAND ${LENSLOG_GZIP} -9 -n -k -f ${file}
    DEPENDS ${file}
    VERBATIM)
  list(APPEND lenslog_gz ${file}.gz)
endforeach()
add_custom_target(lenslog_docs ALL DEPENDS ${lenslog_gz})

install(TARGETS lenslog lenslog-db RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped installation (cmake --install --strip, the package) also loses
# the compiler's identification comment, as Debian's own stripping does.
foreach(program lenslog lenslog-db)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endforeach()
install(FILES ${lenslog_docs}/lenslog.1.gz ${lenslog_docs}/lenslog-db.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES packaging/copyright ${lenslog_docs}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES packaging/lenslog-db.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME lenslog-db)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "lenslog")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Lenslog maintainers <maintainers@lenslog.invalid>")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "equipment inventory for a photography department
Lenslog is a text-mode inventory program for the equipment of a photography
department. It keeps one record per item (department, make, model, serial
number, purchase date, cost, the vendor with its address, and notes) and
offers three browse lists with a type-ahead locator, one equipment form,
three printed reports (by department with totals, by make, the vendors), a
utilities screen that rebuilds and compacts the files, and help on F1. It
runs in any terminal of 80 x 25 or more.
.
The package also holds lenslog-db, the command-line companion that lists,
finds, changes, checks, exports and imports (CSV, JSON Lines) the same files
and prints the reports.")
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The run-time libraries the programs link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debian installs binaries stripped.
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
include(CPack)
