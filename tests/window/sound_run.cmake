# The window's sound device does not change what --audio-out records: the same
# script mixed headless and in a window (on SDL's disk driver, which writes what
# the device plays) gives the same file, sample for sample. With the dummy
# driver the window plays on silently and says so once.
set(dir ${WORK}/window-sound)
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir})
function(run_furrow name)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${name}: exit code ${code}\n${out}${err}")
  endif()
  set(output "${out}${err}" PARENT_SCOPE)
endfunction()

run_furrow(headless ${FURROW} --headless --audio-out ${dir}/headless.wav --script ${SCRIPT})
set(ENV{SDL_AUDIODRIVER} disk)
set(ENV{SDL_DISKAUDIOFILE} ${dir}/device.raw)
set(ENV{SDL_DISKAUDIODELAY} 0)
run_furrow(window ${FURROW} --window --fps 60 --audio-out ${dir}/window.wav --script ${SCRIPT})
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${dir}/headless.wav ${dir}/window.wav
  RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "the window's --audio-out file differs from the headless one")
endif()
file(SIZE ${dir}/device.raw device_bytes)
if(device_bytes LESS 48000)
  message(FATAL_ERROR "the sound device was given ${device_bytes} bytes, expected the run's mix")
endif()

set(ENV{SDL_AUDIODRIVER} dummy)
run_furrow(silent ${FURROW} --window --fps 60 --script ${SCRIPT})
string(FIND "${output}" "the game runs silently" pos)
if(pos EQUAL -1)
  message(FATAL_ERROR "no line says the game runs silently:\n${output}")
endif()
file(REMOVE_RECURSE ${dir})
