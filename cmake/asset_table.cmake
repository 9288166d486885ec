# Generates `output`, the C++ source of an asset table holding every file under `dist`, defining
# `accessor` (a qualified function name). Any change under `dist` regenerates it; a file added or
# removed there re-runs the configure step first.
function(tarnwick_asset_table output dist accessor)
  file(GLOB_RECURSE dist_files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${dist}/*")
  add_custom_command(
    OUTPUT ${output}
    COMMAND asset_table_gen ${dist} ${output} ${accessor}
    DEPENDS asset_table_gen ${dist_files}
    COMMENT "Generating the asset table of ${dist}"
    VERBATIM)
endfunction()
