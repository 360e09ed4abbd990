# Runs the layering check over a small tree with planted bad includes and checks that it
# fails on each of them and on nothing else.
#   cmake -DCHECKER=check_layering.cmake -DFIXTURE=fixture -P check_fixture.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -P ${CHECKER}
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(code EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with bad includes")
endif()
set(expected
  "platform/physics/world.h: includes the game header <level/checkpoints.h>"
  "core/keys.h: includes the outside library's header <sqlite3.h>"
  "core/keys.h: includes the game header <menu/main_menu.h>"
  "flow/splash.cpp: includes the outside library's header <SDL2/SDL.h>"
  "flow/splash.cpp: includes the outside library's header <nlohmann/json.hpp>"
  "5 include(s) against the layers")
foreach(text IN LISTS expected)
  string(FIND "${out}${err}" "${text}" pos)
  if(pos EQUAL -1)
    message(FATAL_ERROR "the check did not report: ${text}")
  endif()
endforeach()
# Allowed includes stay quiet: the engine's own Bullet header from platform/, game folders
# reaching each other and core/.
foreach(text "btBulletDynamicsCommon" "level/good.cpp" "<platform/" "<core/keys.h>")
  string(FIND "${out}${err}" "${text}" pos)
  if(NOT pos EQUAL -1)
    message(FATAL_ERROR "the check reported an allowed include: ${text}")
  endif()
endforeach()
