# Lets a tool, test or benchmark use the shared-code library the way JUCE's own format
# wrappers do: the same include paths and definitions, without compiling the JUCE
# modules a second time. With HOSTING it uses the hosting flavour instead (see below).
function(kalvoren_use_shared_code target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "HOSTING" "" "")
    set(code Kalvoren)
    if(arg_HOSTING)
        set(code KalvorenHostingCode)
    endif()
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:${code},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:${code},COMPILE_DEFINITIONS>)
    target_link_libraries(${target} PRIVATE ${code})
endfunction()

# The plug-ins never host plug-ins, so their shared code leaves JUCE's VST2 hosting out.
# kalvoren-render and the test hosts load the built plug-ins through it: they link this
# flavour, the same sources and JUCE modules compiled once more with VST2 hosting on.
function(kalvoren_add_hosting_code)
    get_target_property(ownSources Kalvoren SOURCES)
    add_library(KalvorenHostingCode STATIC EXCLUDE_FROM_ALL ${ownSources})
    target_include_directories(KalvorenHostingCode PUBLIC
        $<TARGET_PROPERTY:Kalvoren,INCLUDE_DIRECTORIES>)
    target_compile_definitions(KalvorenHostingCode PUBLIC
        $<TARGET_PROPERTY:Kalvoren,COMPILE_DEFINITIONS>
        JUCE_PLUGINHOST_VST=1)
    target_link_libraries(KalvorenHostingCode
        PRIVATE
            juce::juce_audio_utils
            KalvorenAssets
        PUBLIC
            KalvorenEngine
            PkgConfig::KalvorenSystemLibs
            juce::pkgconfig_JUCE_CURL_LINUX_DEPS
            juce_vst2_sdk
            juce::juce_recommended_config_flags
            juce::juce_recommended_warning_flags)
endfunction()
