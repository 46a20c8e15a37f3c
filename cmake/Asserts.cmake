# Q_ASSERT and the standard library's own checks (bounds of operator[], front() on an empty
# container, ...) stay on in optimised builds too, so the tests run with them.
option(TARVELO_ASSERTS "Keep Q_ASSERT and the standard library's checks in optimised builds" ON)
if(TARVELO_ASSERTS)
    target_compile_definitions(tarvelo_options INTERFACE QT_FORCE_ASSERTS _GLIBCXX_ASSERTIONS)
endif()

# Tests that the asserts are live: a probe breaks each kind of rule, and the test passes only
# when the assert's report appears and the process does not go on. Added once the whole
# project is read, when CTest is known.
function(tarvelo_add_assert_probes)
    if(NOT TARVELO_ASSERTS OR NOT BUILD_TESTING)
        return()
    endif()
    add_executable(assert_probe ${PROJECT_SOURCE_DIR}/cmake/assert_probe.cpp)
    target_link_libraries(assert_probe PRIVATE tarvelo_options Qt6::Core)
    set(reports_qt_assert "ASSERT: \"beyond == 0\"")
    set(reports_qt_container "ASSERT failure in QList::at")
    set(reports_std_container "Assertion '__n < this->size\\(\\)' failed")
    foreach(fault qt_assert qt_container std_container)
        add_test(NAME asserts_stop_${fault} COMMAND assert_probe ${fault})
        set_tests_properties(asserts_stop_${fault} PROPERTIES
            PASS_REGULAR_EXPRESSION "${reports_${fault}}"
            FAIL_REGULAR_EXPRESSION "probe survived")
    endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tarvelo_add_assert_probes)
