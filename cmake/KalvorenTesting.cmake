if(CMAKE_CROSSCOMPILING)
    # Debian packages GoogleTest for the build machine only; the cross build compiles its sources.
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_CURRENT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    set(KALVOREN_TEST_PATH_PREFIX "")
    if(WIN32)
        # The suites run under Wine, which shows the build machine's file system as drive Z:,
        # and carry their C and C++ runtimes so Wine needs no MinGW DLLs beside them.
        set(KALVOREN_TEST_PATH_PREFIX "Z:")
        add_link_options(-static)
    endif()
else()
    find_package(GTest REQUIRED)
    set(KALVOREN_TEST_PATH_PREFIX "")
endif()
include(GoogleTest)

# The Windows suites get no ctest entries: scripts/windows/test-windows.sh runs them under Wine.
# Other cross-built suites run through the toolchain's emulator (qemu-user).
# ON_SCREEN names (as a GoogleTest filter) the tests that show windows, labelled OnScreen. They
# hold one lock and never run side by side: a window that appears takes the X input focus from the others, which
# closes their open menus, and may cover what another test reads from the screen or clicks.
function(kalvoren_discover_tests target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "ON_SCREEN" "")
    if(CMAKE_CROSSCOMPILING AND WIN32)
        return()
    endif()
    if(NOT arg_ON_SCREEN)
        gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
        return()
    endif()
    if(NOT arg_ON_SCREEN STREQUAL "*")
        gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${arg_ON_SCREEN}")
    endif()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_FILTER "${arg_ON_SCREEN}"
        PROPERTIES RESOURCE_LOCK XScreen LABELS OnScreen)
endfunction()
