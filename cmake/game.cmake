# The game's own code: one library over every game folder. Components register
# themselves with the engine from static initialisers, so executables link the
# objects (see furrow_link_game).
include(${CMAKE_CURRENT_LIST_DIR}/game_folders.cmake)
set(game_globs ${FURROW_GAME_FOLDERS})
list(TRANSFORM game_globs REPLACE "(.+)" "${CMAKE_SOURCE_DIR}/\\1/*.cpp")
file(GLOB_RECURSE FURROW_GAME_SOURCES CONFIGURE_DEPENDS ${game_globs})
add_library(furrow_game OBJECT ${FURROW_GAME_SOURCES})
target_include_directories(furrow_game PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(furrow_game PUBLIC furrow_core)
