oxu_add_test(spinners_tests
    ${CMAKE_CURRENT_LIST_DIR}/FramingSpinnersTest.cpp
    LIBS oxu_console oxu_intro oxu_simulation oxu_platform oxu_frame)
