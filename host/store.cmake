# Builds the page store: launcher/ at the root, games/ under games/, art/*.svg
# rendered to PNG at the same relative path, and the font files from npm.
# Globs re-run on every build (CONFIGURE_DEPENDS), so adding or changing any
# page repacks the store.
set(ROOT ${PROJECT_SOURCE_DIR})
set(ART_OUT ${CMAKE_BINARY_DIR}/art)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

file(GLOB_RECURSE STORE_PAGES CONFIGURE_DEPENDS ${ROOT}/launcher/* ${ROOT}/games/*)
# package.json only tells Node that these scripts are ES modules; no page asks for it.
list(FILTER STORE_PAGES EXCLUDE REGEX "/package\\.json$")
file(GLOB_RECURSE ART_SOURCES CONFIGURE_DEPENDS ${ROOT}/art/*.svg)

set(ART_PNGS)
set(ART_ARGS)
foreach(svg IN LISTS ART_SOURCES)
  file(RELATIVE_PATH rel ${ROOT}/art ${svg})
  string(REGEX REPLACE "\\.svg$" ".png" rel_png ${rel})
  set(png ${ART_OUT}/${rel_png})
  get_filename_component(png_dir ${png} DIRECTORY)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${png_dir}
    COMMAND ${RSVG_CONVERT} --format=png --output=${png} ${svg}
    DEPENDS ${svg}
    COMMENT "Rendering art/${rel}"
    VERBATIM)
  list(APPEND ART_PNGS ${png})
  # Named one by one, so a PNG left behind by a deleted drawing is never packed.
  list(APPEND ART_ARGS --file ${rel_png}=${png})
endforeach()

# Font files: store path = npm file.
set(FONT_ARGS)
set(FONT_FILES)
foreach(weight 400 500 600 700 800 900)
  set(src ${ROOT}/node_modules/@fontsource/orbitron/files/orbitron-latin-${weight}-normal.woff2)
  list(APPEND FONT_ARGS --file games/zbl/fonts/orbitron-${weight}.woff2=${src})
  list(APPEND FONT_FILES ${src})
endforeach()
set(dseg ${ROOT}/node_modules/dseg/fonts/DSEG7-Classic/DSEG7Classic-Bold.woff2)
list(APPEND FONT_ARGS --file games/zbl/fonts/dseg7-bold.woff2=${dseg})
list(APPEND FONT_FILES ${dseg})
foreach(f IN LISTS FONT_FILES)
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "Missing ${f}: run `make setup` (npm ci) first")
  endif()
endforeach()

# One drawing, two places: the game's logo is also its catalogue cover. The
# packer stores the same bytes once, so the alias costs only its index entry.
set(GAME_LOGO ${ART_OUT}/games/zbl/img/ZBLv.png)
set(ALIAS_ARGS
    --file img/covers/zbl.png=${GAME_LOGO})
# The operator's guide is written once, in docs/; guia.html shows it.
set(GUIDE_MD ${ROOT}/docs/guia.md)

set(STORE_BIN ${CMAKE_BINARY_DIR}/store.bin)
add_custom_command(OUTPUT ${STORE_BIN}
  COMMAND velmora-pack ${STORE_BIN}
          --dir =${ROOT}/launcher
          --dir games/=${ROOT}/games
          ${ART_ARGS}
          ${FONT_ARGS}
          ${ALIAS_ARGS}
          --file guia.md=${GUIDE_MD}
  DEPENDS velmora-pack ${STORE_PAGES} ${ART_PNGS} ${FONT_FILES} ${GUIDE_MD}
  COMMENT "Packing the page store"
  VERBATIM)
add_custom_target(page_store DEPENDS ${STORE_BIN})

embed_file(VELMORA_STORE_ASM velmora_store ${STORE_BIN})
