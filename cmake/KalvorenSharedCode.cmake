# Lets a tool, test or benchmark use the shared-code library the way JUCE's own format
# wrappers do: the same include paths and definitions, without compiling the JUCE
# modules a second time. With HOSTING it uses the hosting library instead (see below).
function(kalvoren_use_shared_code target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "HOSTING" "" "")
    set(code Kalvoren)
    if(arg_HOSTING)
        set(code KalvorenHosting)
    endif()
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:${code},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:${code},COMPILE_DEFINITIONS>)
    target_link_libraries(${target} PRIVATE ${code})
endfunction()

# The plug-ins never host plug-ins, so their shared code leaves JUCE's VST2 hosting out.
# kalvoren-render and the format test hosts load the built plug-ins through JUCE's hosting:
# KalvorenHosting is JUCE's hosting and audio-file modules alone, compiled with VST2 hosting
# on, without the plug-in's own code, its artwork or a network library. The tests that also
# run the processor directly, to compare it with what they host, link
# KalvorenHostedProcessor: the processor and editor compiled against that same JUCE.
function(kalvoren_add_hosting_code)
    add_library(KalvorenHosting STATIC EXCLUDE_FROM_ALL)
    target_compile_definitions(KalvorenHosting PUBLIC
        JUCE_PLUGINHOST_VST=1
        JUCE_USE_CURL=0
        JUCE_WEB_BROWSER=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0)
    target_link_libraries(KalvorenHosting
        PRIVATE
            juce::juce_audio_processors
            juce::juce_audio_formats
        PUBLIC
            PkgConfig::KalvorenSystemLibs
            juce_vst2_sdk
            juce::juce_recommended_config_flags
            juce::juce_recommended_warning_flags)

    get_target_property(ownSources Kalvoren SOURCES)
    add_library(KalvorenHostedProcessor STATIC EXCLUDE_FROM_ALL ${ownSources})
    kalvoren_use_shared_code(KalvorenHostedProcessor HOSTING)
    target_include_directories(KalvorenHostedProcessor PUBLIC ${PROJECT_SOURCE_DIR}/source)
    # The plug-in's identity (its version, for the update check) as the plug-in states it.
    target_compile_definitions(KalvorenHostedProcessor PRIVATE
        $<FILTER:$<TARGET_PROPERTY:Kalvoren,COMPILE_DEFINITIONS>,INCLUDE,^JucePlugin_>)
    target_link_libraries(KalvorenHostedProcessor PRIVATE KalvorenAssets PUBLIC KalvorenEngine)
endfunction()
