# Shows that a layer's include flags reach its own headers and not those above it:
#   cmake -DCOMPILER=... -DINCLUDES=<dir;dir> -DALLOWED=<header> -DFORBIDDEN=<header;header>
#         -DWORKDIR=<dir> -P layer_include_check.cmake
# A one-line source including ALLOWED must compile; one including each FORBIDDEN header must
# fail because the header is not found (not for any other reason).
set(flags -std=c++20 -fsyntax-only -x c++)
foreach(dir IN LISTS INCLUDES)
  list(APPEND flags -I${dir})
endforeach()
file(MAKE_DIRECTORY ${WORKDIR})

function(compile header result output)
  string(MAKE_C_IDENTIFIER ${header} name)
  set(source ${WORKDIR}/${name}.cpp)
  file(WRITE ${source} "#include \"${header}\"\n")
  execute_process(COMMAND ${COMPILER} ${flags} ${source} RESULT_VARIABLE code ERROR_VARIABLE errors
                  OUTPUT_VARIABLE errors TIMEOUT 60)
  set(${result} ${code} PARENT_SCOPE)
  set(${output} "${errors}" PARENT_SCOPE)
endfunction()

compile(${ALLOWED} code errors)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${ALLOWED} should compile with these flags but does not:\n${errors}")
endif()
foreach(header IN LISTS FORBIDDEN)
  compile(${header} code errors)
  if(code EQUAL 0)
    message(FATAL_ERROR "${header} compiles against the layer's include flags: an include against the arrows")
  endif()
  if(NOT errors MATCHES "${header}: No such file or directory")
    message(FATAL_ERROR "${header} failed for another reason than a missing header:\n${errors}")
  endif()
  message(STATUS "${header}: not reachable, as it should be")
endforeach()
