# Builds the site again from a copy of the checkout in another folder and holds every
# file of it against the site the build made: the same bytes wherever the sources lie.
#   cmake -DSOURCE=<checkout> -DSITE=<built site> -DTOOLCHAIN=<Emscripten.cmake>
#         -DHOST_TOOLS=<native tools folder> -DSCRATCH=<empty folder> -P SameSiteFromAnyFolder.cmake
foreach(variable SOURCE SITE TOOLCHAIN HOST_TOOLS SCRATCH)
    if(NOT ${variable})
        message(FATAL_ERROR "${variable} is not given")
    endif()
endforeach()

file(REMOVE_RECURSE ${SCRATCH})
set(copy ${SCRATCH}/another/checkout-folder)
file(MAKE_DIRECTORY ${copy})
file(COPY ${SOURCE}/CMakeLists.txt DESTINATION ${copy})
foreach(folder src web art)
    file(COPY ${SOURCE}/${folder} DESTINATION ${copy})
endforeach()

execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${copy} -B ${copy}/out -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
            -DCMAKE_BUILD_TYPE=Release -DOXU_HOST_TOOLS_DIR=${HOST_TOOLS}
    RESULT_VARIABLE configured OUTPUT_QUIET)
if(NOT configured EQUAL 0)
    message(FATAL_ERROR "the copy did not configure")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${copy}/out --target site -j 6
    RESULT_VARIABLE built OUTPUT_QUIET)
if(NOT built EQUAL 0)
    message(FATAL_ERROR "the copy did not build")
endif()

file(GLOB files RELATIVE ${SITE} ${SITE}/*)
file(GLOB again RELATIVE ${copy}/out/site ${copy}/out/site/*)
if(NOT files STREQUAL again)
    message(FATAL_ERROR "the sites hold different files: ${files} and ${again}")
endif()
foreach(file IN LISTS files)
    file(SHA256 ${SITE}/${file} first)
    file(SHA256 ${copy}/out/site/${file} second)
    if(NOT first STREQUAL second)
        message(FATAL_ERROR "${file} differs when built in ${copy}")
    endif()
    message(STATUS "${file}: the same bytes")
endforeach()
file(REMOVE_RECURSE ${SCRATCH})
