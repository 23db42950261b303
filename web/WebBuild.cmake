# The web build, included by the top-level CMakeLists.txt when the compiler is
# emscripten's. It builds the intro's layers and the web machine for the browser and
# leaves the site in ${PROJECT_BINARY_DIR}/site: the page, the script and its .wasm,
# and ZOVIVAV.DAT. oxu-artc and oxu-fontc run on the host: from OXU_HOST_TOOLS_DIR (a
# native build's tools/ folder) when given, else from a native build made in host/.
include(ExternalProject)

set(OXU_HOST_TOOLS_DIR "" CACHE PATH "A native build's tools folder with oxu-artc and oxu-fontc")
set(OXU_SITE_DIR ${PROJECT_BINARY_DIR}/site)

# The site is built for speed (the Release type, -O3), which also makes the smaller wasm:
# at -Os the small functions of the hot paths (a vector's push_back) stay calls, and each
# call made with a cleanup pending goes out to JavaScript and back, as exceptions are
# JavaScript's here.

# Exceptions carry every end of the program to its one catch.
add_compile_options(-fexceptions)
# The program names its source files (the places a report gives) by their paths in the
# checkout, never by the folders it was built in: the site's bytes are the same from
# any checkout.
add_compile_options(-ffile-prefix-map=${PROJECT_BINARY_DIR}/=
                    -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
add_link_options(-fexceptions)
# Debian's emscripten finds its JavaScript modules only through NODE_PATH when node is
# not Debian's own build.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

if(OXU_HOST_TOOLS_DIR)
    add_custom_target(oxu_host_tools)
    set(hostTools ${OXU_HOST_TOOLS_DIR})
else()
    set(hostTools ${PROJECT_BINARY_DIR}/host/tools)
    # Under make, $(MAKE) hands the host build this build's job slots (make's jobserver);
    # a plain command would build the tools one job at a time.
    if(CMAKE_GENERATOR MATCHES "Makefiles")
        set(hostBuild $(MAKE) oxu-artc oxu-fontc)
    else()
        set(hostBuild ${CMAKE_COMMAND} --build <BINARY_DIR> --target oxu-artc oxu-fontc)
    endif()
    ExternalProject_Add(oxu_host_tools
        SOURCE_DIR ${PROJECT_SOURCE_DIR}
        BINARY_DIR ${PROJECT_BINARY_DIR}/host
        CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DOXU_BUILD_TESTS=OFF
        BUILD_COMMAND ${hostBuild}
        INSTALL_COMMAND ""
        BUILD_ALWAYS ON
        BUILD_BYPRODUCTS ${hostTools}/oxu-artc ${hostTools}/oxu-fontc
    )
endif()
foreach(tool oxu-artc oxu-fontc)
    add_executable(${tool} IMPORTED)
    set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION ${hostTools}/${tool})
endforeach()

add_subdirectory(src/fatal)
add_subdirectory(src/platform)
add_subdirectory(src/console)
add_subdirectory(src/intro)
add_subdirectory(src/frame)

# The intro on the web machine, the program's other entry point beside src/main.cpp:
# oxu-intro.js and oxu-intro.wasm in the site.
add_executable(oxu-intro-web src/web_main.cpp)
target_link_libraries(oxu-intro-web PRIVATE oxu_frame oxu_intro oxu_web_machine)
set_target_properties(oxu-intro-web PROPERTIES
    OUTPUT_NAME oxu-intro
    SUFFIX .js
    RUNTIME_OUTPUT_DIRECTORY ${OXU_SITE_DIR}
)
add_subdirectory(art)
add_dependencies(artwork oxu_host_tools)

# The page's own files and the picture beside it; the page's script is given the
# picture's name.
add_custom_command(
    OUTPUT ${OXU_SITE_DIR}/index.html
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/web/index.html ${OXU_SITE_DIR}/index.html
    DEPENDS ${PROJECT_SOURCE_DIR}/web/index.html
    VERBATIM
)
configure_file(${PROJECT_SOURCE_DIR}/web/page.js ${OXU_SITE_DIR}/page.js @ONLY)
add_custom_command(
    OUTPUT ${OXU_SITE_DIR}/${OXU_PICTURE_FILE}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_BINARY_DIR}/${OXU_PICTURE_FILE}
            ${OXU_SITE_DIR}/${OXU_PICTURE_FILE}
    DEPENDS artwork ${PROJECT_BINARY_DIR}/${OXU_PICTURE_FILE}
    VERBATIM
)
set(siteFiles ${OXU_SITE_DIR}/index.html ${OXU_SITE_DIR}/page.js ${OXU_SITE_DIR}/${OXU_PICTURE_FILE})
add_custom_target(site ALL DEPENDS ${siteFiles} oxu-intro-web)

# cmake --install build/web --prefix PREFIX: the site in PREFIX/share/oxu-intro/web.
install(DIRECTORY ${OXU_SITE_DIR}/ DESTINATION ${OXU_INSTALL_DATADIR}/web)
