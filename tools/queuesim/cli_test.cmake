# Checks queuesim's command line: bad input gets exit status 2, nothing on stdout and
# one line on stderr that names the option; --json prints one object with the keys
# that scripts rely on. Run as: cmake -DQUEUESIM=<path> -P cli_test.cmake
if(NOT QUEUESIM)
  message(FATAL_ERROR "QUEUESIM not set")
endif()

set(failures 0)
macro(fail text)
  message(SEND_ERROR "${text}")
  math(EXPR failures "${failures} + 1")
endmacro()

# Each case: the arguments, separated by '|', then '=>' and the text stderr must hold.
set(bad_cases
  "--bogus|1=>--bogus"
  "--lambda=>--lambda"
  "--lambda|abc=>--lambda"
  "--lambda|1x=>--lambda"
  "--lambda|inf=>--lambda"
  "--lambda|nan=>--lambda"
  "--lambda|0=>--lambda"
  "--lambda|-1=>--lambda"
  "--mu1|0=>--mu1"
  "--mu1|-0.5=>--mu1"
  "--mu2|1e999=>--mu2"
  "--mu2|x=>--mu2"
  "--horizon|0=>--horizon"
  "--horizon|-5=>--horizon"
  "--horizon|abc=>--horizon"
  "--horizon|inf=>--horizon"
  "--episodes|0=>--episodes"
  "--episodes|-2=>--episodes"
  "--episodes|2.5=>--episodes"
  "--episodes|many=>--episodes"
  "--episodes=>--episodes"
  "--horizon|5|--episodes|3=>--horizon"
  "--seed|abc=>--seed"
  "--seed|-1=>--seed"
  "--seed|18446744073709551616=>--seed"
  "--seed|12ab=>--seed"
  "--lambda|1|--mu1|1|--mu2|1|stray=>stray"
)
foreach(case IN LISTS bad_cases)
  string(FIND "${case}" "=>" at)
  string(SUBSTRING "${case}" 0 ${at} argtext)
  math(EXPR after "${at} + 2")
  string(SUBSTRING "${case}" ${after} -1 expected)
  string(REPLACE "|" ";" args "${argtext}")
  execute_process(COMMAND ${QUEUESIM} ${args} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 2)
    fail("queuesim ${argtext}: exit status ${rc}, expected 2")
  endif()
  if(NOT out STREQUAL "")
    fail("queuesim ${argtext}: wrote to stdout: ${out}")
  endif()
  string(REGEX MATCHALL "\n" newlines "${err}")
  list(LENGTH newlines lines)
  if(NOT lines EQUAL 1 OR NOT err MATCHES "\n$")
    fail("queuesim ${argtext}: stderr is not one line: ${err}")
  endif()
  string(FIND "${err}" "${expected}" named)
  if(named EQUAL -1)
    fail("queuesim ${argtext}: stderr does not name ${expected}: ${err}")
  endif()
endforeach()

# --json: one object with the documented keys.
function(check_json argtext)
  string(REPLACE "|" ";" args "${argtext}")
  execute_process(COMMAND ${QUEUESIM} ${args} --json RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
    message(SEND_ERROR "queuesim ${argtext} --json: exit ${rc}, stderr ${err}")
    return()
  endif()
  string(JSON type ERROR_VARIABLE jerr TYPE "${out}")
  if(jerr OR NOT type STREQUAL "OBJECT")
    message(SEND_ERROR "queuesim ${argtext} --json: not a JSON object: ${out}")
    return()
  endif()
  foreach(key lambda mu1 mu2 horizon episodes seed mean_l mean_w arrivals lost completions1 completions2 events
          events_per_second)
    string(JSON value ERROR_VARIABLE jerr GET "${out}" ${key})
    if(jerr)
      message(SEND_ERROR "queuesim ${argtext} --json: no key ${key}")
    endif()
    set(json_${key} "${value}" PARENT_SCOPE)
  endforeach()
  foreach(key mean_l mean_w blocking)
    string(JSON value ERROR_VARIABLE jerr GET "${out}" theory ${key})
    if(jerr)
      message(SEND_ERROR "queuesim ${argtext} --json: no key theory.${key}")
    endif()
    set(json_theory_${key} "${value}" PARENT_SCOPE)
  endforeach()
endfunction()

check_json("--lambda|2|--mu1|0.05|--mu2|9|--horizon|5000|--seed|1")
if(NOT json_lambda EQUAL 2 OR NOT json_horizon EQUAL 5000 OR NOT json_episodes EQUAL 1 OR NOT json_seed EQUAL 1)
  fail("--json does not echo the settings: ${json_lambda} ${json_horizon} ${json_episodes} ${json_seed}")
endif()
# The chain's E[L] for these rates is 1.2358; the run's lands near it.
if(NOT json_theory_mean_l MATCHES "^1\\.235" OR NOT json_mean_l MATCHES "^1\\.[12]")
  fail("--json figures off: mean_l ${json_mean_l}, theory ${json_theory_mean_l}")
endif()
math(EXPR counted "${json_arrivals} + ${json_completions1} + ${json_completions2}")
if(json_events LESS 1000 OR NOT json_events EQUAL counted)
  fail("--json counts off: events ${json_events}, arrivals ${json_arrivals}, completions ${completions}")
endif()

check_json("--episodes|3|--seed|5")
if(NOT json_episodes EQUAL 3 OR NOT json_horizon EQUAL 14)
  fail("--episodes 3: episodes ${json_episodes}, horizon ${json_horizon}")
endif()
if(json_lambda LESS 0.01 OR json_lambda GREATER 10 OR json_mu1 LESS 0.01 OR json_mu2 LESS 0.01)
  fail("drawn rates out of range: ${json_lambda} ${json_mu1} ${json_mu2}")
endif()

# The same seed gives the same run.
execute_process(COMMAND ${QUEUESIM} --seed 42 --episodes 2 --json OUTPUT_VARIABLE first)
execute_process(COMMAND ${QUEUESIM} --seed 42 --episodes 2 --json OUTPUT_VARIABLE second)
string(REGEX REPLACE "\"wall_seconds\": [^,]*, \"events_per_second\": [^,]*," "" first "${first}")
string(REGEX REPLACE "\"wall_seconds\": [^,]*, \"events_per_second\": [^,]*," "" second "${second}")
if(NOT first STREQUAL second)
  fail("two runs with seed 42 differ:\n${first}\n${second}")
endif()

# Text output and help.
execute_process(COMMAND ${QUEUESIM} --lambda 1 --mu1 5 --mu2 0.2 --seed 3 RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "E\\[L\\]" OR NOT out MATCHES "events/s")
  fail("text output: exit ${rc}: ${out}")
endif()
execute_process(COMMAND ${QUEUESIM} --help RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "--episodes" OR NOT err STREQUAL "")
  fail("--help: exit ${rc}")
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} queuesim check(s) failed")
endif()
