# Two whole sessions on one store, through the real executable: the first
# starts fresh and plays two story levels, the second goes on from the level
# the first one saved.
#   -DFURROW=path of the executable  -DSTORE=path of a store file to (re)create
file(REMOVE ${STORE} ${STORE}-journal ${STORE}-wal ${STORE}-shm)

function(session run)
  execute_process(COMMAND ${FURROW} --headless --session --verbose --store ${STORE}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 600)
  message("---- session ${run}\n${out}${err}")
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "session ${run}: exit code ${code}, expected 0")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

function(expect run text)
  string(FIND "${out}" "${text}" pos)
  if(pos EQUAL -1)
    message(FATAL_ERROR "session ${run}: output lacks: ${text}")
  endif()
endfunction()

# The sum of the coins the session's levels paid, from its per-level lines.
function(coins_paid out_var)
  string(REGEX MATCHALL "completed in [0-9.]+ s of game time, [0-9]+ coins paid" lines "${out}")
  set(sum 0)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ".*, ([0-9]+) coins paid" "\\1" n "${line}")
    if(n LESS 150)
      message(FATAL_ERROR "a level paid ${n} coins; every completed level pays at least 150")
    endif()
    math(EXPR sum "${sum} + ${n}")
  endforeach()
  set(${out_var} ${sum} PARENT_SCOPE)
endfunction()

function(first_level run out_var)
  if(NOT out MATCHES "session: chose story level ([0-9]+)")
    message(FATAL_ERROR "session ${run}: no \"chose story level\" line")
  endif()
  set(${out_var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# First run: a fresh player accepts the policy (500 coins) and plays two levels.
session(1)
expect(1 "session: accepted the policy")
expect(1 "storyMode_LevelNo: 0")
expect(1 "completed_trolly_Mode_levelNo: ")
expect(1 "nextLevel_trolly_Mode_levelNo: ")
expect(1 "Level NO::::0")
expect(1 "session summary\n  first-run reward: 500 coins\n")
expect(1 "  levels completed: 2 (story 1, story 2)")
expect(1 "  scenes: Startup > Splash > Loading > ClaimReward > MySelection > StoryMode > StoryMode > MySelection")
coins_paid(paid)
math(EXPR earned "500 + ${paid}")
expect(1 "  coins: totalBalance ${earned}; earned this session ${earned} = 500 first-run reward + ${paid} from levels")
first_level(1 level1)

# Second run: the first-run screen moves on by itself, pays nothing, and the
# level list offers the saved level.
session(2)
string(FIND "${out}" "accepted the policy" pos)
if(NOT pos EQUAL -1)
  message(FATAL_ERROR "session 2: the policy showed again")
endif()
first_level(2 level2)
if(level2 EQUAL level1)
  message(FATAL_ERROR "session 2 started from story level ${level2} again, not from the saved level")
endif()
# The session names levels from 1; the store keeps them from 0.
math(EXPR stored2 "${level2} - 1")
expect(2 "storyMode_LevelNo: ${stored2}")
expect(2 "  first-run reward: 0 coins (not the first run")
expect(2 "  levels completed: 2")
coins_paid(paid2)
math(EXPR total "${earned} + ${paid2}")
expect(2 "  coins: totalBalance ${total}; earned this session ${paid2} = 0 first-run reward + ${paid2} from levels")
