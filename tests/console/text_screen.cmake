oxu_add_test(text_screen_tests
    ${CMAKE_CURRENT_LIST_DIR}/TextScreenTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TextScreenPaletteTest.cpp
    LIBS oxu_console oxu_simulation oxu_platform)
oxu_add_test(display_plan_tests ${CMAKE_CURRENT_LIST_DIR}/DisplayPlanTest.cpp LIBS oxu_console)
