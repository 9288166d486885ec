# The release notes are compiled into the program as one constant text. `output` is a C++ source
# defining tarnwick::services::whats_new::changelog_text() with the text of `source`; editing the
# Markdown file regenerates it.
function(tarnwick_changelog output source)
  file(READ ${source} TARNWICK_CHANGELOG_TEXT)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/changelog_text.cpp.in ${output} @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()
