# Draws the artwork afresh into OUTPUT and checks that the committed images in IMAGES are
# exactly those files, byte for byte, at every scale, with none missing and none extra.
file(REMOVE_RECURSE "${OUTPUT}")
execute_process(COMMAND "${PYTHON}" "${GENERATOR}" "${OUTPUT}" RESULT_VARIABLE result OUTPUT_QUIET)

if(NOT result EQUAL 0)
    message(FATAL_ERROR "the artwork generator failed: ${result}")
endif()

file(GLOB committed RELATIVE "${IMAGES}" "${IMAGES}/*.png")
file(GLOB generated RELATIVE "${OUTPUT}" "${OUTPUT}/*.png")

if(NOT committed STREQUAL generated)
    message(FATAL_ERROR "committed images ${committed} differ from the generated set ${generated}")
endif()

foreach(image IN LISTS committed)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${IMAGES}/${image}" "${OUTPUT}/${image}" RESULT_VARIABLE differs)

    if(differs)
        message(FATAL_ERROR "${image} is not what the generator draws")
    endif()
endforeach()

file(REMOVE_RECURSE "${OUTPUT}")
