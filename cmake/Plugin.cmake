# The plug-in "ZMK Vell" in every format JUCE can build on this platform.
find_package(JUCE 7.0.5 CONFIG REQUIRED)

# Debian ships no VST2 SDK; the wrapper compiles against the clean-room FST
# headers through two small forwarding headers of ours.
juce_set_vst2_sdk_path(${CMAKE_SOURCE_DIR}/platform/vst2)

set(VELL_FORMATS VST3 LV2 VST)
if(VELL_BUILD_STANDALONE)
    list(APPEND VELL_FORMATS Standalone)
endif()

# The JUCE settings every JUCE target of ours shares: no web view, no codecs
# beyond WAV/AIFF (Debian's JUCE has no bundled FLAC/Ogg sources), no splash
# screen (the project is GPLv3). JUCE_USE_CURL=0: without libcurl JUCE's URL
# class still speaks plain HTTP through its own sockets on Linux, which is
# what the update check needs, and the binaries stay free of libcurl.
set(VELL_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_LAME_AUDIO_FORMAT=0
    JUCE_USE_WINDOWS_MEDIA_FORMAT=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=0)

# JUCE writes the LV2 manifest by loading the freshly linked plug-in in a
# helper program, which constructs the processor. Run that helper with the
# data folder redirected into the build tree so that a build never writes
# settings into the builder's home folder, then complete what it wrote
# (licence, plug-in class, the UI's label, the maintainer's mailbox).
get_target_property(_vell_module_path juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
add_executable(vell_lv2_turtle_dump
    "${_vell_module_path}/juce_audio_plugin_client/LV2/juce_LV2TurtleDumpProgram.cpp")
target_compile_features(vell_lv2_turtle_dump PRIVATE cxx_std_17)
find_package(Threads REQUIRED)
target_link_libraries(vell_lv2_turtle_dump PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
add_executable(juce_lv2_helper IMPORTED)
set_target_properties(juce_lv2_helper PROPERTIES IMPORTED_LOCATION "${CMAKE_BINARY_DIR}/lv2-helper.sh")

juce_add_plugin(ZMKVell
    PRODUCT_NAME "ZMK Vell"
    COMPANY_NAME "Quellwood Labs"
    COMPANY_WEBSITE "https://quellwoodlabs.example"
    VERSION 2.0.2
    PLUGIN_MANUFACTURER_CODE Zmkl
    PLUGIN_CODE Zm5a
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST2_CATEGORY kPlugCategEffect
    VST3_CATEGORIES Fx EQ Dynamics
    LV2URI "https://quellwoodlabs.example/plugins/zmk-vell"
    FORMATS ${VELL_FORMATS})

add_dependencies(ZMKVell_LV2 vell_lv2_turtle_dump)

# The Standalone runs our own application around JUCE's plug-in holder: a
# frame in JUCE's look that follows the editor's size (platform/standalone/).
if(VELL_BUILD_STANDALONE)
    set(_vell_standalone_app ${CMAKE_SOURCE_DIR}/platform/standalone/app/StandaloneApp.cpp)
    target_sources(ZMKVell_Standalone PRIVATE ${_vell_standalone_app})
    set_source_files_properties(${_vell_standalone_app} PROPERTIES COMPILE_OPTIONS "${VELL_WARNINGS}")
    target_compile_definitions(ZMKVell_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
endif()

# The LV2 entry goes through our guard, which keeps unconnected side-chain
# ports from reaching the wrapper as null pointers; JUCE's own entry is renamed.
target_sources(ZMKVell_LV2 PRIVATE ${CMAKE_SOURCE_DIR}/platform/lv2/Lv2SideChainGuard.cpp)
set_source_files_properties(${CMAKE_SOURCE_DIR}/platform/lv2/Lv2SideChainGuard.cpp PROPERTIES
    COMPILE_OPTIONS "${VELL_WARNINGS}"
    INCLUDE_DIRECTORIES "${_vell_module_path}/juce_audio_processors/format_types/LV2_SDK/lv2")
set_source_files_properties("${_vell_module_path}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp"
    PROPERTIES COMPILE_DEFINITIONS lv2_descriptor=juce_lv2_descriptor)

# Each binary exports its format's entry points and nothing else: the engine,
# the framework, JUCE and the C++ library's template code stay inside, so two
# plug-ins (or a host) built on other versions of them never bind to ours.
foreach(_format VST3 VST LV2)
    string(TOLOWER ${_format} _dir)
    if(_format STREQUAL "VST")
        set(_dir vst2)
    endif()
    set(_map ${CMAKE_SOURCE_DIR}/platform/${_dir}/exports.map)
    target_link_options(ZMKVell_${_format} PRIVATE "LINKER:--version-script=${_map}")
    set_property(TARGET ZMKVell_${_format} APPEND PROPERTY LINK_DEPENDS ${_map})
endforeach()

file(GLOB_RECURSE VELL_FRAMEWORK_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/framework/processor/*.cpp)
file(GLOB VELL_PROCESSOR_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/processor/*.cpp)
# The window: the skins, the maker's editor framework, the product's editor
# and its display (each folder may be empty while the window grows).
file(GLOB VELL_WINDOW_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/lookandfeel/*.cpp
    ${CMAKE_SOURCE_DIR}/framework/editor/*/*.cpp
    ${CMAKE_SOURCE_DIR}/editor/*.cpp
    ${CMAKE_SOURCE_DIR}/editor/display/*.cpp
    ${CMAKE_SOURCE_DIR}/platform/standalone/*.cpp)
target_sources(ZMKVell PRIVATE ${VELL_FRAMEWORK_SOURCES} ${VELL_PROCESSOR_SOURCES} ${VELL_WINDOW_SOURCES})
set_source_files_properties(${VELL_FRAMEWORK_SOURCES} ${VELL_PROCESSOR_SOURCES} ${VELL_WINDOW_SOURCES}
    PROPERTIES COMPILE_OPTIONS "${VELL_WARNINGS}")

target_include_directories(ZMKVell PUBLIC ${CMAKE_SOURCE_DIR})

# Documents, images, vector outlines and fonts compiled into the program, reached through
# VellResources.h: resources/images/<stem><scale>.png is VellResources::<stem><scale>_png,
# resources/paths/<name>.bin (juce::Path data) VellResources::<name>_bin.
file(GLOB VELL_RESOURCE_FILES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/resources/images/*.png
    ${CMAKE_SOURCE_DIR}/resources/paths/*.bin
    ${CMAKE_SOURCE_DIR}/resources/fonts/*.ttf
    ${CMAKE_SOURCE_DIR}/resources/fonts/*.otf
    ${CMAKE_SOURCE_DIR}/resources/help/*.xml)
juce_add_binary_data(VellResources
    NAMESPACE VellResources
    HEADER_NAME VellResources.h
    SOURCES ${CMAKE_SOURCE_DIR}/resources/FactoryPresets.xml ${CMAKE_SOURCE_DIR}/docs/manual/manual.pdf
            ${VELL_RESOURCE_FILES})

target_compile_definitions(ZMKVell
    PUBLIC
        ${VELL_JUCE_DEFINITIONS}
        JUCE_VST3_CAN_REPLACE_VST2=0
        # The VST2 effect record carries version 202 (the wrapper takes the
        # record's version from this when it is set).
        JucePlugin_VSTChunkStructureVersion=202
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        # Debian's JUCE ignores the LV2URI argument above; the wrapper reads this.
        JucePlugin_LV2URI="https://quellwoodlabs.example/plugins/zmk-vell")

# The maker's addresses the window opens; an empty one is not offered. The
# product page is also what the update check asks, over plain HTTP (JUCE is
# built without curl and speaks no TLS), so it must be an http:// address.
set(VELL_PRODUCT_PAGE_URL "http://quellwoodlabs.example/zmk-vell" CACHE STRING "Product page and update-check address (http://)")
set(VELL_MANUAL_URL "https://quellwoodlabs.example/zmk-vell/manual" CACHE STRING "Online manual")
set(VELL_BUG_REPORT_URL "https://quellwoodlabs.example/support/bug-report" CACHE STRING "Bug-report form")
set(VELL_VIDEO_TUTORIAL_URL "https://quellwoodlabs.example/zmk-vell/video" CACHE STRING "Video tutorial")
set(VELL_FACEBOOK_URL "https://quellwoodlabs.example/social/facebook" CACHE STRING "The maker's Facebook page")
set(VELL_TWITTER_URL "https://quellwoodlabs.example/social/twitter" CACHE STRING "The maker's Twitter page")
set(VELL_SUPPORT_MAIL "support@quellwoodlabs.example" CACHE STRING "Support mailbox (bare address)")
foreach(_link PRODUCT_PAGE_URL MANUAL_URL BUG_REPORT_URL VIDEO_TUTORIAL_URL FACEBOOK_URL TWITTER_URL SUPPORT_MAIL)
    target_compile_definitions(ZMKVell PRIVATE VELL_${_link}="${VELL_${_link}}")
endforeach()

# The LV2 helper named above (juce_lv2_helper): JUCE's dump program, then our
# completion of its output; the maintainer's mailbox is the support address.
file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/lv2-helper.sh"
    CONTENT "#!/bin/sh
data=\"${CMAKE_BINARY_DIR}/lv2-helper-data\"
mkdir -p \"$data\"
QUELLWOOD_LABS_DATA_DIR=\"$data\" \"$<TARGET_FILE:vell_lv2_turtle_dump>\" \"$@\" || exit $?
exec \"${CMAKE_COMMAND}\" \"-DBUNDLE=$(dirname \"$1\")\" -DLICENSE=http://spdx.org/licenses/GPL-3.0-only -DCLASS=EQPlugin \\
    \"-DMAILBOX=${VELL_SUPPORT_MAIL}\" -P \"${CMAKE_SOURCE_DIR}/platform/lv2/Lv2Metadata.cmake\"
"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# A changed completion relinks the LV2 binary, which writes the bundle anew.
set_property(TARGET ZMKVell_LV2 APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/platform/lv2/Lv2Metadata.cmake)

# Xlib, for the clipboard reader (X11Clipboard), is looked up at run time as
# JUCE does, not linked: hosts without X libraries load the plug-in too.
target_link_libraries(ZMKVell
    PRIVATE
        ${CMAKE_DL_LIBS}
        vell_engine
        VellResources
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_gui_extra
        juce::juce_opengl
    PUBLIC
        juce::juce_recommended_config_flags)

# Tests and tools link the plug-in's shared code; give them its include paths
# and definitions without compiling JUCE a second time.
add_library(vell_plugin_code INTERFACE)
target_link_libraries(vell_plugin_code INTERFACE ZMKVell vell_engine)
target_include_directories(vell_plugin_code INTERFACE $<TARGET_PROPERTY:ZMKVell,INCLUDE_DIRECTORIES>)
target_compile_definitions(vell_plugin_code INTERFACE $<TARGET_PROPERTY:ZMKVell,COMPILE_DEFINITIONS>)
