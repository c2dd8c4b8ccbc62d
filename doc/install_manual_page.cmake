# Run by `cmake --install`: fills in the manual page for the prefix it is
# installed under (which --prefix may change after configuring), so that it
# names the sample puzzle where this installation put it, and installs the
# page under both names.
#
# In: TEMPLATE, PROJECT_VERSION, DOCDIR and MANDIR (relative to the prefix or
# absolute), LINK (the page's second name, a link to it), WORK_DIR; and
# CMAKE_INSTALL_PREFIX, which cmake --install sets.
if(IS_ABSOLUTE "${DOCDIR}")
  set(CMAKE_INSTALL_FULL_DOCDIR "${DOCDIR}")
else()
  set(CMAKE_INSTALL_FULL_DOCDIR "${CMAKE_INSTALL_PREFIX}/${DOCDIR}")
endif()
if(NOT IS_ABSOLUTE "${MANDIR}")
  set(MANDIR "${CMAKE_INSTALL_PREFIX}/${MANDIR}")
endif()
configure_file("${TEMPLATE}" "${WORK_DIR}/sudoku.1" @ONLY)
file(INSTALL DESTINATION "${MANDIR}/man1" TYPE FILE FILES "${WORK_DIR}/sudoku.1" "${LINK}")
