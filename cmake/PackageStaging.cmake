# Runs inside CPack on the staged installation, before the package is made:
# adds what a Debian package has beyond `cmake --install` and brings the
# files into the form Debian's policy asks for. It sees only the CPACK_
# variables that cmake/Package.cmake set.

set(stage "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(docdir "${stage}/${CPACK_TAVIKRA_DOCDIR}")
set(source "${CPACK_TAVIKRA_SOURCE_DIR}")

function(tavik_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "package: ${ARGN} failed (${failed})")
  endif()
endfunction()

# gzip -9n: the best compression, and no name or time in the header, so
# that the same source gives the same package.
function(tavik_gzip file)
  tavik_run(gzip -9nf "${file}")
endfunction()

# ---- the programs: stripped as dh_strip does ----

file(GLOB programs LIST_DIRECTORIES false "${stage}/${CPACK_TAVIKRA_BINDIR}/*")
foreach(program ${programs})
  if(NOT IS_SYMLINK "${program}")
    tavik_run("${CPACK_TAVIKRA_STRIP}" --remove-section=.comment --remove-section=.note --strip-unneeded "${program}")
  endif()
endforeach()

# ---- manual pages: compressed, and a link to a page links the compressed page ----

file(GLOB_RECURSE pages LIST_DIRECTORIES false "${stage}/${CPACK_TAVIKRA_MANDIR}/*")
foreach(page ${pages})
  if(page MATCHES "\\.gz$")
    continue()
  endif()
  if(IS_SYMLINK "${page}")
    file(READ_SYMLINK "${page}" target)
    file(REMOVE "${page}")
    if(NOT target MATCHES "\\.gz$")
      string(APPEND target ".gz")
    endif()
    file(CREATE_LINK "${target}" "${page}.gz" SYMBOLIC)
  else()
    tavik_gzip("${page}")
  endif()
endforeach()

# ---- copyright, in Debian's machine-readable format, from LICENSE ----

file(STRINGS "${source}/LICENSE" licence_lines)
set(holder "")
set(licence "")
set(in_text FALSE)
foreach(line IN LISTS licence_lines)
  if(line MATCHES "^Copyright \\(c\\) (.+)$")
    set(holder "${CMAKE_MATCH_1}")
    set(in_text TRUE)
  elseif(in_text AND (licence OR line))
    if(line)
      string(APPEND licence " ${line}\n")
    else()
      string(APPEND licence " .\n")
    endif()
  endif()
endforeach()
if(NOT holder OR NOT licence)
  message(FATAL_ERROR "package: no \"Copyright (c)\" line and licence text in ${source}/LICENSE")
endif()
# The MIT licence of LICENSE is the one Debian's format calls Expat.
file(WRITE "${docdir}/copyright"
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: TAVIK!RA\n\n"
  "Files: *\n"
  "Copyright: ${holder}\n"
  "License: Expat\n"
  "${licence}")

# ---- changelog.gz, in Debian's changelog format, from CHANGELOG.md ----
# A version's entry is its "## VERSION - YYYY-MM-DD" heading and the
# paragraphs under it; each paragraph becomes one item.

# One paragraph as an item wrapped at 78 columns.
function(tavik_changelog_item paragraph out)
  string(REPLACE "`" "" rest "${paragraph}")
  string(REPLACE "${semicolon}" ";" rest "${rest}")
  string(STRIP "${rest}" rest)
  set(prefix "  * ")
  set(item "")
  while(NOT rest STREQUAL "")
    string(LENGTH "${prefix}${rest}" length)
    if(length LESS_EQUAL 78)
      string(APPEND item "${prefix}${rest}\n")
      break()
    endif()
    string(LENGTH "${prefix}" indent)
    math(EXPR room "79 - ${indent}")
    string(SUBSTRING "${rest}" 0 ${room} head)
    string(FIND "${head}" " " cut REVERSE)
    if(cut LESS 1)
      string(FIND "${rest}" " " cut)
      if(cut LESS 1)
        string(APPEND item "${prefix}${rest}\n")
        break()
      endif()
    endif()
    string(SUBSTRING "${rest}" 0 ${cut} line)
    math(EXPR after "${cut} + 1")
    string(SUBSTRING "${rest}" ${after} -1 rest)
    string(APPEND item "${prefix}${line}\n")
    set(prefix "    ")
  endwhile()
  set(${out} "${item}" PARENT_SCOPE)
endfunction()

set(entries "")
set(items "")
set(paragraph "")
set(trailer "")
# Ends the paragraph and, at a heading or the end, the entry.
macro(tavik_end_paragraph)
  if(NOT paragraph STREQUAL "")
    tavik_changelog_item("${paragraph}" item)
    string(APPEND items "${item}")
    set(paragraph "")
  endif()
endmacro()
macro(tavik_end_entry)
  tavik_end_paragraph()
  if(NOT trailer STREQUAL "")
    if(items STREQUAL "")
      message(FATAL_ERROR "package: CHANGELOG.md: the entry ${heading} says nothing")
    endif()
    if(NOT entries STREQUAL "")
      string(APPEND entries "\n")
    endif()
    string(APPEND entries "${heading}\n\n${items}\n${trailer}\n")
    set(items "")
  endif()
endmacro()

file(READ "${source}/CHANGELOG.md" markdown)
# Semicolons of the text would split the list of lines.
string(ASCII 1 semicolon)
string(REPLACE ";" "${semicolon}" markdown "${markdown}")
string(REPLACE "\n" ";" markdown_lines "${markdown}")
foreach(line IN LISTS markdown_lines)
  if(line MATCHES "^## ")
    tavik_end_entry()
    if(NOT line MATCHES "^## ([0-9][^ ]*) - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
      message(FATAL_ERROR "package: CHANGELOG.md: \"${line}\" is not \"## VERSION - YYYY-MM-DD\"")
    endif()
    set(version "${CMAKE_MATCH_1}")
    execute_process(COMMAND date -u -R -d "${CMAKE_MATCH_2}" OUTPUT_VARIABLE date
                    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "package: CHANGELOG.md: \"${line}\" has no valid date")
    endif()
    set(heading "${CPACK_PACKAGE_NAME} (${version}) unstable; urgency=medium")
    set(trailer " -- ${CPACK_TAVIKRA_MAINTAINER}  ${date}")
  elseif(trailer STREQUAL "")
    # The title and the words before the first version.
  elseif(line STREQUAL "")
    tavik_end_paragraph()
  else()
    string(APPEND paragraph " ${line}")
  endif()
endforeach()
tavik_end_entry()
if(entries STREQUAL "")
  message(FATAL_ERROR "package: CHANGELOG.md has no entry")
endif()
file(WRITE "${docdir}/changelog" "${entries}")
tavik_gzip("${docdir}/changelog")

# ---- documents over 4 kB compressed, as policy asks, but not the copyright or the pictures ----

file(GLOB_RECURSE documents LIST_DIRECTORIES false "${docdir}/*")
foreach(document ${documents})
  file(RELATIVE_PATH name "${docdir}" "${document}")
  if(IS_SYMLINK "${document}" OR name STREQUAL "copyright" OR name MATCHES "\\.(gz|png)$")
    continue()
  endif()
  file(SIZE "${document}" size)
  if(size GREATER 4096)
    tavik_gzip("${document}")
  endif()
endforeach()

# ---- what lintian is told to accept, each with its reason ----

file(MAKE_DIRECTORY "${stage}/share/lintian/overrides")
file(COPY_FILE "${source}/cmake/tavikra.lintian-overrides" "${stage}/share/lintian/overrides/${CPACK_PACKAGE_NAME}")
