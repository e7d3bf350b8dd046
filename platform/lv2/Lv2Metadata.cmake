# Completes the description JUCE's helper writes into the LV2 bundle:
#   cmake -DBUNDLE=<bundle folder> -DLICENSE=<uri> -DCLASS=<lv2 class> -DMAILBOX=<address> -P Lv2Metadata.cmake
# - the plug-in's licence (doap:license) and its class next to lv2:Plugin;
# - a label for the X11 UI, which JUCE declares with its type only;
# - the maintainer's mailbox, which JUCE writes as an empty (relative) address;
# - the plug-in typed doap:Project too, as its maintainer and release are
#   properties of a project;
# - a definition of the property JUCE's factory presets store their number in;
# - the UI's extension data and optional features each in their own list.
# Run after every link; the edits apply to JUCE's fresh output and fail the
# build when that output no longer has the shape they expect.
foreach(var BUNDLE LICENSE CLASS MAILBOX)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "Lv2Metadata.cmake needs -D${var}=...")
    endif()
endforeach()

# Replaces the single occurrence of @p from in the variable @p text.
function(replace_once text from to file)
    string(FIND "${${text}}" "${from}" first)
    string(FIND "${${text}}" "${from}" last REVERSE)
    if(first EQUAL -1 OR NOT first EQUAL last)
        message(FATAL_ERROR "${file}: expected exactly one \"${from}\"")
    endif()
    string(REPLACE "${from}" "${to}" result "${${text}}")
    set(${text} "${result}" PARENT_SCOPE)
endfunction()

file(READ "${BUNDLE}/manifest.ttl" manifest)
file(READ "${BUNDLE}/dsp.ttl" dsp)

# The plug-in's own block is the only one typed lv2:Plugin in each file.
replace_once(manifest "\ta lv2:Plugin ;\n" "\ta lv2:${CLASS} , lv2:Plugin ;\n" manifest.ttl)
replace_once(dsp "\ta lv2:Plugin ;\n\tdoap:name " "\ta lv2:${CLASS} , lv2:Plugin , doap:Project ;\n\tdoap:license <${LICENSE}> ;\n\tdoap:name " dsp.ttl)
replace_once(dsp "\t\tfoaf:mbox <> ;\n" "\t\tfoaf:mbox <mailto:${MAILBOX}> ;\n" dsp.ttl)

# JUCE declares the UI only when the processor has an editor.
string(FIND "${manifest}" "\ta ui:X11UI ;\n" hasUi)
if(NOT hasUi EQUAL -1)
    string(REGEX MATCH "\tdoap:name \"([^\"]*)\" ;" nameLine "${dsp}")
    if(NOT CMAKE_MATCH_1)
        message(FATAL_ERROR "dsp.ttl: no doap:name for the UI's label")
    endif()
    replace_once(manifest "\ta ui:X11UI ;\n" "\ta ui:X11UI ;\n\trdfs:label \"${CMAKE_MATCH_1}\" ;\n" manifest.ttl)
endif()

# Factory presets: state:state [ <plugin-uri:Program> "n"^^xsd:int ].
string(REGEX MATCH "state:state \\[ <([^>]*:Program)> " programLine "${manifest}")
if(CMAKE_MATCH_1)
    string(APPEND manifest "<${CMAKE_MATCH_1}>
\ta <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ;
\trdfs:label \"factory preset number\" ;
\trdfs:range xsd:int .
")
endif()

# JUCE's UI description lists a UI feature among the extension data and the
# options extension among the optional features; each stays only where the
# schema puts it (hosts read both lists, so nothing else changes).
if(EXISTS "${BUNDLE}/ui.ttl")
    file(READ "${BUNDLE}/ui.ttl" ui)
    replace_once(ui "\t\topts:interface ,\n\t\tui:noUserResize ,\n\t\tui:resize ;" "\t\topts:interface ,\n\t\tui:resize ;" ui.ttl)
    replace_once(ui "\t\tui:noUserResize ,\n\t\topts:interface ,\n\t\topts:options ;" "\t\tui:noUserResize ,\n\t\topts:options ;" ui.ttl)
    file(WRITE "${BUNDLE}/ui.ttl" "${ui}")
endif()

file(WRITE "${BUNDLE}/manifest.ttl" "${manifest}")
file(WRITE "${BUNDLE}/dsp.ttl" "${dsp}")
