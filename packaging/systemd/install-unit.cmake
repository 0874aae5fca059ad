# Runs at install time (install(CODE) in packaging/CMakeLists.txt): writes the unit with the
# paths below the prefix of this install, which `cmake --install --prefix` may choose after
# configuring, and installs it. Set by the caller: VQ_UNIT_TEMPLATE, VQ_UNIT_OUT and the
# install folders VQ_BINDIR, VQ_LIBEXECDIR, VQ_DOCDIR (relative to the prefix, or absolute).
foreach(dir VQ_BINDIR VQ_LIBEXECDIR VQ_DOCDIR)
  if(NOT IS_ABSOLUTE "${${dir}}")
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
  endif()
endforeach()
configure_file("${VQ_UNIT_TEMPLATE}" "${VQ_UNIT_OUT}" @ONLY)
file(INSTALL "${VQ_UNIT_OUT}" DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/system")
