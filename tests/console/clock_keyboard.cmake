oxu_add_test(clock_keyboard_tests
    ${CMAKE_CURRENT_LIST_DIR}/ClockTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KeyboardTest.cpp
    LIBS oxu_console oxu_intro oxu_simulation oxu_platform oxu_frame)
