oxu_add_test(picture_loader_tests ${CMAKE_CURRENT_LIST_DIR}/PictureLoaderTest.cpp
    LIBS oxu_console oxu_intro oxu_frame oxu_simulation oxu_platform)
