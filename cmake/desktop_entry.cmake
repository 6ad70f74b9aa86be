# Run by `cmake --install`: writes the desktop entry with the installed
# program's path in it (the prefix is known only now: --prefix may change it)
# and installs it. Expects VETRIX_BINDIR, VETRIX_DATADIR (relative to the
# prefix, or absolute), VETRIX_DESKTOP_IN and VETRIX_DESKTOP_OUT.
foreach(dir BINDIR DATADIR)
  if(IS_ABSOLUTE "${VETRIX_${dir}}")
    set(full_${dir} "${VETRIX_${dir}}")
  else()
    set(full_${dir} "${CMAKE_INSTALL_PREFIX}/${VETRIX_${dir}}")
  endif()
endforeach()

# Exec takes the program as one quoted argument: inside the quotes '"', '`',
# '$' and '\' get a backslash, a '%' is doubled, and every backslash of the
# value is doubled once more as in any string of a desktop entry.
set(exec "${full_BINDIR}/vetrix")
string(REPLACE "\\" "\\\\" exec "${exec}")
foreach(reserved "\"" "`" "$")
  string(REPLACE "${reserved}" "\\${reserved}" exec "${exec}")
endforeach()
string(REPLACE "%" "%%" exec "${exec}")
string(REPLACE "\\" "\\\\" exec "${exec}")
set(VETRIX_EXEC "\"${exec}\"")

configure_file("${VETRIX_DESKTOP_IN}" "${VETRIX_DESKTOP_OUT}" @ONLY)
file(INSTALL DESTINATION "${full_DATADIR}/applications" TYPE FILE
     FILES "${VETRIX_DESKTOP_OUT}")
