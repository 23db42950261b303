# Checks the ZOVIVAV.DAT that the build makes (its path comes in $OXU_PICTURE).
oxu_add_test(artwork_tests ${CMAKE_CURRENT_LIST_DIR}/ArtworkTest.cpp LIBS oxu_art)
add_dependencies(artwork_tests artwork)
