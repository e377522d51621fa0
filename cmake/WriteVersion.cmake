# Run at every build (cmake -P): writes OUTPUT with the project version and, when the source
# folder is a git checkout, its commit ("-dirty" when tracked files differ from it). The file is
# rewritten only when that text changes, so an unchanged tree rebuilds nothing.
#   -DSOURCE_DIR=... -DOUTPUT=... -DVERSION=...
set(commit "")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed)
    set(commit "")
  else()
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} status --porcelain --untracked-files=no
      OUTPUT_VARIABLE changes ERROR_QUIET)
    if(NOT changes STREQUAL "")
      string(APPEND commit "-dirty")
    endif()
  endif()
endif()
if(commit STREQUAL "")
  set(text "deepline ${VERSION}")
else()
  set(text "deepline ${VERSION} (commit ${commit})")
endif()
set(content "// Written by cmake/WriteVersion.cmake at build time.\n#include \"app/Version.h\"\n\nconst char* DeeplineVersionText() {\n    return \"${text}\";\n}\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
else()
  set(old "")
endif()
if(NOT old STREQUAL content)
  file(WRITE ${OUTPUT} "${content}")
endif()
