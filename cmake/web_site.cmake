# The WebAssembly build: scnturn, scnplot and scnfit as ES modules that the page and
# Node load through web/scnturn-api.mjs, beside the page's own files and the
# sample scene, so that build/wasm/web is the whole static site.
#
# The programs are not run by the runtime: the interface starts a fresh
# instance for every call, lays out the files, calls main with the argument
# bytes as given and catches the runtime's exit. Only the web environment is
# built in; the interface hands it the compiled module itself, so the loader
# fetches nothing and runs the same way in Node, and the memory (imported:
# the interface makes it, all zeros).
set(web_dir ${CMAKE_BINARY_DIR}/web)

foreach(program scnturn scnplot scnfit)
  # The module's factory, by JavaScript's naming: createScnturn, createScnplot.
  string(SUBSTRING ${program} 0 1 first)
  string(SUBSTRING ${program} 1 -1 rest)
  string(TOUPPER ${first} first)
  set_target_properties(${program} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${web_dir}
    SUFFIX .mjs)
  target_link_options(${program} PRIVATE
    -sENVIRONMENT=web
    -sMODULARIZE=1
    -sEXPORT_ES6=1
    -sEXPORT_NAME=create${first}${rest}
    -sINVOKE_RUN=0
    -sEXIT_RUNTIME=0
    -sFORCE_FILESYSTEM=1
    -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=2MB
    -sTOTAL_STACK=1MB
    -sIMPORTED_MEMORY=1
    -sEXPORTED_FUNCTIONS=_main,_malloc,_fflush
    -sEXPORTED_RUNTIME_METHODS=FS)
endforeach()

set(web_sources index.html style.css app.js align.mjs scenery.mjs scnturn-api.mjs program-code.mjs sample.mjs README.md
  map-geometry.mjs quantities.mjs listing-panel.mjs map-view.mjs names.mjs newest-only.mjs constraints.mjs fit-figures.mjs
  page-state.mjs files-panel.mjs command-panel.mjs scene-panel.mjs downloads.mjs
  bytes.mjs programs.mjs program-worker.mjs worker-url.mjs scene-map.mjs map-text.mjs
  vendor/fflate/fflate.mjs vendor/fflate/LICENSE vendor/fflate/README.md)
set(web_outputs)
foreach(file ${web_sources})
  add_custom_command(OUTPUT ${web_dir}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/web/${file} ${web_dir}/${file}
    DEPENDS web/${file} VERBATIM)
  list(APPEND web_outputs ${web_dir}/${file})
endforeach()
foreach(file AIRPORT.SC1 AIRPORT.DY1)
  add_custom_command(OUTPUT ${web_dir}/examples/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/examples/${file} ${web_dir}/examples/${file}
    DEPENDS examples/${file} VERBATIM)
  list(APPEND web_outputs ${web_dir}/examples/${file})
endforeach()

# The same page in one file, scnturn.html, which opens from disk: a browser
# runs no module from there, nor fetches a file, so the page's modules, the
# programs' code and the sample go into it as one classic script.
find_program(ESBUILD esbuild REQUIRED)
find_program(NODE node REQUIRED)
add_custom_command(OUTPUT ${web_dir}/scnturn.html
  COMMAND ${NODE} ${CMAKE_CURRENT_SOURCE_DIR}/tools/one_file_page.mjs ${ESBUILD} ${CMAKE_CURRENT_SOURCE_DIR}/web
          ${web_dir} ${CMAKE_BINARY_DIR}/one-file
  DEPENDS tools/one_file_page.mjs web/one-file/program-code.mjs web/one-file/sample.mjs ${web_outputs}
          scnturn scnplot scnfit
  VERBATIM)
list(APPEND web_outputs ${web_dir}/scnturn.html)
add_custom_target(web_site ALL DEPENDS ${web_outputs})

# The native build's tools are left out of the site's build.
set_target_properties(scenery_builder sample_scene make_sample make_fuzz_seeds make_same_bytes_cases
  make_bench_files PROPERTIES EXCLUDE_FROM_ALL TRUE)
