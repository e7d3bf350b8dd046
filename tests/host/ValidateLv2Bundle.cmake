# Validates the LV2 bundle's Turtle against the LV2 schemas with sord_validate
# (Debian's sordi, schemas from lv2-dev):
#   cmake -DBUNDLE=<bundle folder> -DPLUGIN_URI=<uri> -P ValidateLv2Bundle.cmake
# One kind of report is let through: JUCE marks its enumerated parameters
# (lv2:Parameter, not ports) with lv2:portProperty lv2:enumeration, which hosts
# read for parameters too although the schema gives that property to ports.
find_program(SORD_VALIDATE sord_validate)
if(NOT SORD_VALIDATE)
    message(FATAL_ERROR "sord_validate not found (scripts/setup.sh installs sordi and lv2-dev)")
endif()
file(GLOB_RECURSE schemas /usr/lib/lv2/*.ttl)
if(NOT schemas)
    message(FATAL_ERROR "no LV2 schemas under /usr/lib/lv2 (scripts/setup.sh installs lv2-dev)")
endif()
file(GLOB bundle "${BUNDLE}/*.ttl")

execute_process(COMMAND ${SORD_VALIDATE} ${schemas} ${bundle}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
set(report "${out}${err}")

# Each report is "error: ..." followed by indented subject, predicate, object.
string(REGEX MATCHALL "error: [^\n]*\n( +[^\n]*\n)*" errors "${report}")
set(allowed "error: Subject not in domain <http://lv2plug.in/ns/lv2core#Port>\n +${PLUGIN_URI}:[A-Za-z0-9_]+\n +http://lv2plug.in/ns/lv2core#portProperty\n +http://lv2plug.in/ns/lv2core#enumeration\n")
set(unexpected)
foreach(e IN LISTS errors)
    if(NOT e MATCHES "^${allowed}$")
        string(APPEND unexpected "${e}")
    endif()
endforeach()

if(unexpected OR (NOT result EQUAL 0 AND NOT errors))
    message(FATAL_ERROR "sord_validate reports:\n${unexpected}${report}")
endif()
list(LENGTH errors count)
message(STATUS "sord_validate: no reports beyond JUCE's ${count} enumerated parameters")
