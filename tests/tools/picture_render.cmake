find_package(PNG REQUIRED)
oxu_add_test(picture_render_tests
    ${CMAKE_CURRENT_LIST_DIR}/UnifontFontTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PictureRendererTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PngWriterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PictureCommandTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PngReading.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScratchDirectory.cpp
    LIBS oxu_render PNG::PNG)
