# SPDX-License-Identifier: GPL-3.0-or-later
# The release named at the top of debian/changelog, as VORLIX_RELEASE_VERSION and
# VORLIX_RELEASE_DATE (YYYY-MM-DD): the package, the program's --version, the manual
# page and the software centres' listing all take it from there, so they cannot differ.
function(vorlix_changelog_release)
  set(changelog "${CMAKE_CURRENT_LIST_DIR}/../debian/changelog")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${changelog}")
  file(STRINGS "${changelog}" changelog_lines)

  list(GET changelog_lines 0 heading)
  if(NOT heading MATCHES "^vorlix \\(([0-9]+(\\.[0-9]+)*)\\) ")
    message(FATAL_ERROR "debian/changelog does not start with 'vorlix (VERSION) ...': ${heading}")
  endif()
  set(VORLIX_RELEASE_VERSION "${CMAKE_MATCH_1}" PARENT_SCOPE)

  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  foreach(line IN LISTS changelog_lines)
    if(line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
      set(day "${CMAKE_MATCH_1}")
      set(year "${CMAKE_MATCH_3}")
      list(FIND months "${CMAKE_MATCH_2}" month)
      if(month LESS 0)
        break()
      endif()
      math(EXPR month "${month} + 1")
      string(REGEX REPLACE "^([0-9])$" "0\\1" month "${month}")
      string(REGEX REPLACE "^([0-9])$" "0\\1" day "${day}")
      set(VORLIX_RELEASE_DATE "${year}-${month}-${day}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "debian/changelog's first entry has no ' -- NAME <MAIL>  DATE' line that gives its date")
endfunction()
vorlix_changelog_release()
