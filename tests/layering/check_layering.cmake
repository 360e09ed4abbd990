# Checks that includes point down the layers: game code -> core/ -> platform/.
#   cmake -DROOT=<source tree> -P check_layering.cmake
# Fails, naming each file and include, when
#   - a platform/ file includes a game header (a game folder or core/),
#   - game code or core/ includes an outside library's header (those stay inside platform/),
#   - core/ includes a game folder.
if(NOT DEFINED ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P check_layering.cmake")
endif()

get_filename_component(ROOT "${ROOT}" ABSOLUTE)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/game_folders.cmake)
set(game_folders ${FURROW_GAME_FOLDERS})
# Outside libraries by the headers they are reached through: SDL, GL and epoxy, Bullet,
# SQLite, curl, cpp-httplib, nlohmann-json.
set(outside "^(SDL[^/]*(/|\\.h)|GL/|epoxy/|btBullet|Bullet|LinearMath/|sqlite3|curl/|httplib|nlohmann/)")
string(JOIN "|" game_regex ${game_folders})
set(game_header "^(${game_regex})/")

set(problems "")

# The names FILE includes, as a list in OUT.
function(includes_of file out)
  file(STRINGS "${file}" lines)
  set(found "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
      list(APPEND found "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

function(check folder regex what)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${ROOT}"
    "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.hpp" "${ROOT}/${folder}/*.cpp")
  foreach(file IN LISTS files)
    includes_of("${ROOT}/${file}" names)
    foreach(name IN LISTS names)
      if(name MATCHES "${regex}")
        list(APPEND problems "${file}: includes ${what} <${name}>")
      endif()
    endforeach()
  endforeach()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

check(platform "^(core|app|${game_regex})/" "the game header")
foreach(folder IN LISTS game_folders ITEMS core)
  check(${folder} "${outside}" "the outside library's header")
endforeach()
check(core "${game_header}" "the game header")

list(LENGTH problems count)
if(count GREATER 0)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "${count} include(s) against the layers:\n${text}")
endif()
message("layering: every include points down the layers")
