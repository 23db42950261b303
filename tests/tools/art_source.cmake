oxu_add_test(art_source_tests
    ${CMAKE_CURRENT_LIST_DIR}/ArtSourceTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PictureFileTest.cpp
    LIBS oxu_art)
