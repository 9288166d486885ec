# The program's version, one semantic version (semver.org 2.0.0) with an optional pre-release and
# build part: "0.5.6", "0.6.0-beta.1", "0.5.6-dev100028". A release is built with it set
# (-DTARNWICK_VERSION=...); everything that names the running version reads it through
# tarnwick::config::version(), defined by one generated source, so a new version recompiles that
# source alone and relinks.
#
# Run as a script, `cmake -DTARNWICK_VERSION=... [-DTARNWICK_DEV_BUILD=ON] -P cmake/version.cmake`
# checks that version alone, as the configure would: scripts/configure does so before the configure
# writes the version into the folder's cache.

# The largest number the program's version parser holds (64 bits, unsigned).
set(TARNWICK_VERSION_NUMBER_MAX 18446744073709551615)

# Stops with a message naming `version` unless it is a semantic version the program can parse, and
# a developer version ("-dev..." pre-release) unless the build is a developer build: such a build
# would follow, and report, the stable channel.
function(tarnwick_check_version version)
  set(form "MAJOR.MINOR.PATCH numbers without leading zeros, optionally followed by \
-PRERELEASE and +BUILD, each dot-separated identifiers of 0-9, A-Z, a-z and -")
  set(refusal "TARNWICK_VERSION \"${version}\" is not a semantic version such as 0.6.0 or \
0.6.0-beta.1: ${form}")
  if(NOT version MATCHES "^([^+-]*)(-([^+]*))?(\\+(.*))?$")
    message(FATAL_ERROR "${refusal}")
  endif()
  set(core "${CMAKE_MATCH_1}")
  set(has_pre "${CMAKE_MATCH_2}")
  set(pre "${CMAKE_MATCH_3}")
  set(has_build "${CMAKE_MATCH_4}")
  set(build "${CMAKE_MATCH_5}")
  if(NOT core MATCHES "^(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)$")
    message(FATAL_ERROR "${refusal}")
  endif()
  foreach(number ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3})
    string(LENGTH "${number}" digits)
    string(LENGTH "${TARNWICK_VERSION_NUMBER_MAX}" max_digits)
    if(digits GREATER max_digits OR
       (digits EQUAL max_digits AND number STRGREATER TARNWICK_VERSION_NUMBER_MAX))
      message(FATAL_ERROR "TARNWICK_VERSION \"${version}\": ${number} is larger than \
${TARNWICK_VERSION_NUMBER_MAX}, the largest version number")
    endif()
  endforeach()
  set(identifiers "^[0-9A-Za-z-]+(\\.[0-9A-Za-z-]+)*$")
  if(has_pre AND (NOT pre MATCHES "${identifiers}" OR pre MATCHES "(^|\\.)0[0-9]+(\\.|$)"))
    message(FATAL_ERROR "${refusal}")
  endif()
  if(has_build AND NOT build MATCHES "${identifiers}")
    message(FATAL_ERROR "${refusal}")
  endif()
  if(pre MATCHES "^dev" AND NOT TARNWICK_DEV_BUILD)
    message(FATAL_ERROR "TARNWICK_VERSION \"${version}\" is a developer version: build it with \
-DTARNWICK_DEV_BUILD=ON, or give a stable or beta version")
  endif()
endfunction()

# Writes `output`, a C++ source defining tarnwick::config::version() as `version`.
function(tarnwick_version_source output version)
  tarnwick_check_version("${version}")
  set(TARNWICK_VERSION_TEXT "${version}")
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version.cpp.in ${output} @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  tarnwick_check_version("${TARNWICK_VERSION}")
endif()
