# The sources that are compiled alone in a batched build (TARNWICK_UNITY_BUILD): X11's headers
# define macros (None, Bool, Status...) that would rewrite the code of the files after them, and
# the rest keep file-local names that another file of their namespace uses too.
set(TARNWICK_UNITY_ALONE
  src/commands/onboarding.cpp
  src/shell/gtk/x11_connection.cpp
  src/shell/gtk/x11_focus_history.cpp
  src/shell/gtk/x11_focus_moves.cpp
  src/shell/gtk/x11_paste.cpp
  src/shell/gtk/x11_services.cpp
  src/shell/gtk/x11_shortcuts.cpp
  src/shell/gtk/x11_windows.cpp
  src/shell/window_geometry.cpp
  src/storage/db_lifecycle.cpp
  src/storage/db_transcripts.cpp
  tests/auth/token_renewal_test.cpp
  tests/commands/onboarding_test.cpp
  tests/commands/review_test.cpp
  tests/commands/transcript_delete_test.cpp
  tests/dictation/dictation_text_actions_test.cpp
  tests/gtk/desktop_review_test.cpp
  tests/gtk/x11_focus_moves_test.cpp
  tests/gtk/x11_paste_test.cpp
  tests/gtk/x11_shortcut_test.cpp
  tests/services/streaming_transcript_test.cpp
  tests/services/wav_recovery_test.cpp
  tests/support/desktop_probe.cpp
  tests/support/x_monitors.cpp
  tests/updates/dev_updates_test.cpp
  tests/updates/package_install_test.cpp
  tests/updates/restart_test.cpp
  tests/updates/signature_test.cpp
  tests/updates/stable_updates_test.cpp
  tools/page_commands/shell_tables.cpp
)
list(TRANSFORM TARNWICK_UNITY_ALONE PREPEND ${CMAKE_SOURCE_DIR}/)
# Each generated asset table names its own file-local arrays alike.
list(APPEND TARNWICK_UNITY_ALONE ${CMAKE_BINARY_DIR}/tests/generated/fixture_assets.cpp
  ${CMAKE_BINARY_DIR}/tests/generated/fixture_assets_without_entry.cpp)
set_source_files_properties(${TARNWICK_UNITY_ALONE} DIRECTORY ${CMAKE_SOURCE_DIR}
  ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/tools PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
