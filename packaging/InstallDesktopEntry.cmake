# Run at install time (install(CODE)): writes the desktop entry with the program's full
# installed path, which only then is known (cmake --install --prefix, CPack's prefix), and
# installs it (DESTDIR honoured).
set(exe "${CMAKE_INSTALL_PREFIX}/${DRAVENKEL_BINDIR}/dravenkel")
# Quoted as the Desktop Entry format requires where the path holds more than plain
# characters: `"`, "`", "$" and "\" get a backslash, "%" is doubled, and the general string
# escape then doubles every backslash.
if(exe MATCHES "[^A-Za-z0-9/._+-]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exe "${exe}")
  string(REPLACE "%" "%%" exe "${exe}")
  string(REPLACE "\\" "\\\\" exe "${exe}")
  set(exe "\"${exe}\"")
endif()
set(DRAVENKEL_EXEC "${exe}")
configure_file("${DRAVENKEL_ENTRY_TEMPLATE}" "${DRAVENKEL_ENTRY_WORK}" @ONLY)
file(INSTALL "${DRAVENKEL_ENTRY_WORK}"
     DESTINATION "${CMAKE_INSTALL_PREFIX}/${DRAVENKEL_DATADIR}/applications")
