oxu_add_test(picture_and_title_tests ${CMAKE_CURRENT_LIST_DIR}/PictureAndTitleTest.cpp
    LIBS oxu_console oxu_intro oxu_frame oxu_simulation oxu_platform)
