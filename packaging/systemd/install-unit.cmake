# Runs at install time (install(CODE) in packaging/CMakeLists.txt): writes the unit with the
# paths below the prefix of this install, which `cmake --install --prefix` may choose after
# configuring, and installs it. Set by the caller: VQ_UNIT_TEMPLATE, VQ_UNIT_OUT and the
# install folders VQ_BINDIR, VQ_LIBEXECDIR, VQ_DOCDIR, VQ_MANDIR (relative to the prefix, or
# absolute).
foreach(dir VQ_BINDIR VQ_LIBEXECDIR VQ_DOCDIR VQ_MANDIR)
  if(NOT IS_ABSOLUTE "${${dir}}")
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
  endif()
endforeach()
# Documentation=man:... is looked up by `man` (systemd-analyze verify fails on a page it cannot
# find): below a prefix whose manual pages man searches by default it names the pages, below any
# other it gives their files.
if(VQ_MANDIR STREQUAL "/usr/share/man" OR VQ_MANDIR STREQUAL "/usr/local/share/man")
  set(VQ_UNIT_MAN_PAGES "man:vq-uhf-publish@.service(8) man:vq-uhf(1)")
  set(VQ_UNIT_CLI_MAN_PAGE "man:vq-uhf(1)")
else()
  set(VQ_UNIT_MAN_PAGES
      "file://${VQ_MANDIR}/man8/vq-uhf-publish@.service.8.gz file://${VQ_MANDIR}/man1/vq-uhf.1.gz")
  set(VQ_UNIT_CLI_MAN_PAGE "file://${VQ_MANDIR}/man1/vq-uhf.1.gz")
endif()
configure_file("${VQ_UNIT_TEMPLATE}" "${VQ_UNIT_OUT}" @ONLY)
file(INSTALL "${VQ_UNIT_OUT}" DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/system")
