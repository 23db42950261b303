oxu_add_test(cp437_tests ${CMAKE_CURRENT_LIST_DIR}/Cp437Test.cpp LIBS oxu_platform)
