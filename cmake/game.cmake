# The game's own code: one library over every game folder. Components register
# themselves with the engine from static initialisers, so executables link the
# objects (see furrow_link_game).
file(GLOB_RECURSE FURROW_GAME_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/flow/*.cpp ${CMAKE_SOURCE_DIR}/level/*.cpp ${CMAKE_SOURCE_DIR}/menu/*.cpp
  ${CMAKE_SOURCE_DIR}/characters/*.cpp ${CMAKE_SOURCE_DIR}/environment/*.cpp
  ${CMAKE_SOURCE_DIR}/ads/*.cpp ${CMAKE_SOURCE_DIR}/devtools/*.cpp)
add_library(furrow_game OBJECT ${FURROW_GAME_SOURCES})
target_include_directories(furrow_game PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(furrow_game PUBLIC furrow_core)
