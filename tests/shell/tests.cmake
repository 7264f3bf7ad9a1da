# shell: the root view, the home screen and the shared widgets in a window.
mirelune_add_test(tst_screens_qml ${CMAKE_CURRENT_LIST_DIR}/tst_screens_qml.cpp)
