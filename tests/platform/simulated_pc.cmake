oxu_add_test(simulated_pc_tests
    ${CMAKE_CURRENT_LIST_DIR}/EmulatedPcTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SimulatedPcTest.cpp
    LIBS oxu_platform)
