oxu_add_test(marquee_sweep_tests
    ${CMAKE_CURRENT_LIST_DIR}/RosterMarqueeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ClosingSweepTest.cpp
    LIBS oxu_intro oxu_frame oxu_console oxu_simulation oxu_platform)
