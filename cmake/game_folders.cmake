# The game's own folders, above core/ and platform/: the one list the build, the test
# suites and the layering check read.
set(FURROW_GAME_FOLDERS flow level menu characters environment ads devtools editor)
