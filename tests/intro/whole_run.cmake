oxu_add_test(whole_run_tests
    ${CMAKE_CURRENT_LIST_DIR}/WholeRunTest.cpp
    LIBS oxu_intro oxu_frame oxu_console oxu_simulation oxu_platform)
