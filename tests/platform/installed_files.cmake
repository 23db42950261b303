oxu_add_test(installed_files_tests ${CMAKE_CURRENT_LIST_DIR}/InstalledFilesTest.cpp
    LIBS oxu_console oxu_intro oxu_frame oxu_simulation oxu_platform)
