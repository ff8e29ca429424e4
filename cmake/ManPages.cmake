# The manual pages: docs/man/*.1.in, with the project's version put in, made
# into build/man/man1 (plain for man -l, gzipped for installing) and
# installed into share/man/man1, where cmake --install and the package take
# them from. tavik!ra.1.gz is a link to tavikra.1.gz, as the program's name is.
find_program(TAVIK_GZIP gzip REQUIRED)
file(GLOB tavik_man_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/*.1.in)
set(tavik_man_dir ${CMAKE_BINARY_DIR}/man/man1)
set(tavik_man_pages)
foreach(source ${tavik_man_sources})
  get_filename_component(name ${source} NAME)
  string(REGEX REPLACE "\\.in$" "" page ${name})
  configure_file(${source} ${tavik_man_dir}/${page} @ONLY)
  # -n: no name or time stamp in the archive, so the same page gives the same bytes.
  add_custom_command(OUTPUT ${tavik_man_dir}/${page}.gz
                     COMMAND ${TAVIK_GZIP} -9nkf ${page}
                     WORKING_DIRECTORY ${tavik_man_dir}
                     DEPENDS ${tavik_man_dir}/${page}
                     COMMENT "Compressing the manual page ${page}"
                     VERBATIM)
  list(APPEND tavik_man_pages ${tavik_man_dir}/${page}.gz)
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${tavik_man_pages})
install(FILES ${tavik_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(CODE "file(CREATE_LINK tavikra.1.gz \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1/tavik!ra.1.gz\" SYMBOLIC)")
