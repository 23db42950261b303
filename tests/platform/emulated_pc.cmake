oxu_add_test(emulated_pc_tests ${CMAKE_CURRENT_LIST_DIR}/EmulatedPcTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EgaPaletteTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LocalTimeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/VgaBlinkTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TimerTickTest.cpp
    LIBS oxu_simulation oxu_platform)
