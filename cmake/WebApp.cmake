# The game linked for the browser: build/web/deepline.{html,js,wasm,data}, with the page of
# web/ as its shell, the assets (not the WAVs the sounds are encoded from; the textures packed for
# brotli) and the UI fonts (cut to the characters the game shows) packed into deepline.data; then the site a host
# serves, build/web/site (web/make_site.py: hashed names, manifest, service worker,
# brotli and gzip copies).
find_program(BROTLI brotli REQUIRED)
find_program(PYFTSUBSET pyftsubset REQUIRED)

# The game's texts are printable ASCII (a character the fonts lack is drawn as '?'); the rest of
# DejaVu is 1.4 MB.
set(DEEPLINE_WEB_FONT_DIR "/usr/share/fonts/truetype/dejavu" CACHE PATH "where DejaVu Sans is")
set(web_fonts "${CMAKE_BINARY_DIR}/web-fonts")
set(cut_fonts)
foreach(face DejaVuSans DejaVuSans-Bold)
  add_custom_command(OUTPUT ${web_fonts}/${face}.ttf
    COMMAND ${CMAKE_COMMAND} -E make_directory ${web_fonts}
    COMMAND ${PYFTSUBSET} ${DEEPLINE_WEB_FONT_DIR}/${face}.ttf --unicodes=U+0020-007E
            --no-hinting --output-file=${web_fonts}/${face}.ttf
    DEPENDS ${DEEPLINE_WEB_FONT_DIR}/${face}.ttf
    COMMENT "Cutting ${face} to the characters the game shows")
  list(APPEND cut_fonts ${web_fonts}/${face}.ttf)
endforeach()
add_custom_target(deepline_web_fonts DEPENDS ${cut_fonts})

# The textures, the same pixels in PNGs that the package's brotli compresses better
# (web/pack_textures.py).
file(GLOB_RECURSE texture_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/Textures/*)
set(web_textures "${CMAKE_BINARY_DIR}/web-textures")
add_custom_command(OUTPUT ${web_textures}.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${web_textures}
  COMMAND python3 ${CMAKE_SOURCE_DIR}/web/pack_textures.py ${CMAKE_SOURCE_DIR}/assets/Textures ${web_textures}
  COMMAND ${CMAKE_COMMAND} -E touch ${web_textures}.stamp
  DEPENDS ${texture_files} ${CMAKE_SOURCE_DIR}/web/pack_textures.py
  COMMENT "Packing the textures for the web package")
add_custom_target(deepline_web_textures DEPENDS ${web_textures}.stamp)

function(deepline_web_app target)
  add_dependencies(${target} deepline_web_fonts deepline_web_textures)
  # In the browser the assets are packed under /assets.
  get_target_property(defs ${target} COMPILE_DEFINITIONS)
  list(FILTER defs EXCLUDE REGEX "^DEEPLINE_SOURCE_ASSETS=")
  list(APPEND defs "DEEPLINE_SOURCE_ASSETS=\"/assets\"")
  set_target_properties(${target} PROPERTIES COMPILE_DEFINITIONS "${defs}")

  file(GLOB_RECURSE asset_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
  set(page ${CMAKE_SOURCE_DIR}/web/shell.html)
  set(glue ${CMAKE_SOURCE_DIR}/web/page.js)
  set_target_properties(${target} PROPERTIES
    SUFFIX ".html"
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
    LINK_DEPENDS "${page};${glue};${asset_files};${cut_fonts};${web_textures}.stamp")
  target_link_options(${target} PRIVATE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sENVIRONMENT=web -sMINIFY_HTML=0
    -sINITIAL_MEMORY=64MB -lidbfs.js
    "-sEXPORTED_FUNCTIONS=['_main','_deepline_state','_deepline_wake']"
    "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','UTF8ToString','addRunDependency','removeRunDependency']"
    "SHELL:--shell-file ${page}" "SHELL:--pre-js ${glue}"
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets" "SHELL:--exclude-file *.wav"
    "SHELL:--exclude-file ${CMAKE_SOURCE_DIR}/assets/Textures/*"
    "SHELL:--preload-file ${web_textures}@/assets/Textures"
    "SHELL:--preload-file ${web_fonts}@/assets/Fonts")

  file(GLOB site_inputs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/icons/*.png)
  list(APPEND site_inputs ${CMAKE_SOURCE_DIR}/web/make_site.py ${CMAKE_SOURCE_DIR}/web/sw.js
       ${CMAKE_SOURCE_DIR}/web/manifest.webmanifest)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/site-files.json
    COMMAND python3 ${CMAKE_SOURCE_DIR}/web/make_site.py ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/site
    DEPENDS ${target} ${site_inputs}
    COMMENT "Making the site (hashed names, service worker, compressed copies)")
  add_custom_target(${target}_site ALL DEPENDS ${CMAKE_BINARY_DIR}/site-files.json)
endfunction()
