# The recorder: the whole intro on the simulated PC as a snapshot, a GIF, a WebP and a
# cast, played back with giflib and libwebp and replayed through libvterm.
find_package(GIF REQUIRED)
find_package(PNG REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)
pkg_check_modules(WEBPDEMUX REQUIRED IMPORTED_TARGET libwebpdemux)
oxu_add_test(recorder_tests
    ${CMAKE_CURRENT_LIST_DIR}/RecordSupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IntroRecordingTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SnapshotTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GifReading.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GifAnimationTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WebpAnimationTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CastRecordingTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/terminal/VtermTerminal.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RecorderTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PngReading.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScratchDirectory.cpp
    LIBS oxu_recorder GIF::GIF nlohmann_json::nlohmann_json PkgConfig::VTERM PkgConfig::WEBPDEMUX
        PNG::PNG)
add_dependencies(recorder_tests artwork)
