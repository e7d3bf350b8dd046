# Checks that a plug-in binary exports exactly the given symbols.
#   cmake -DBINARY=<file> -DEXPECTED="a;b" -P CheckExports.cmake
find_program(NM nm REQUIRED)
execute_process(COMMAND ${NM} -D --defined-only --format=posix "${BINARY}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${BINARY}: ${errors}")
endif()

# POSIX format: "<name> <type> <value> <size>", one symbol a line.
string(REPLACE "\n" ";" lines "${listing}")
set(exported)
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+) ")
        list(APPEND exported "${CMAKE_MATCH_1}")
    endif()
endforeach()
list(SORT exported)
set(expected ${EXPECTED})
list(SORT expected)

if(NOT exported STREQUAL expected)
    list(LENGTH exported count)
    set(extra ${exported})
    list(REMOVE_ITEM extra ${expected})
    set(missing ${expected})
    if(exported)
        list(REMOVE_ITEM missing ${exported})
    endif()
    list(SUBLIST extra 0 20 shown)
    message(FATAL_ERROR "${BINARY} exports ${count} symbols; missing: ${missing}; superfluous (first 20): ${shown}")
endif()
message(STATUS "${BINARY} exports only: ${exported}")
