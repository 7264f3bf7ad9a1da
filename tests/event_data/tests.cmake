# Event data: records, lunar dates, formatting, the event/content operations, and the fuzz run.
mirelune_add_test(tst_event ${CMAKE_CURRENT_LIST_DIR}/tst_event.cpp)
mirelune_add_test(tst_lunar_calendar ${CMAKE_CURRENT_LIST_DIR}/tst_lunar_calendar.cpp)
target_compile_definitions(tst_lunar_calendar PRIVATE
  MIRELUNE_LUNAR_TSV="${CMAKE_SOURCE_DIR}/common/lunar_months.tsv")
mirelune_add_test(tst_date_formatter ${CMAKE_CURRENT_LIST_DIR}/tst_date_formatter.cpp)
mirelune_add_test(tst_reminder_record ${CMAKE_CURRENT_LIST_DIR}/tst_reminder_record.cpp)
mirelune_add_test(tst_usage_record ${CMAKE_CURRENT_LIST_DIR}/tst_usage_record.cpp)
mirelune_add_test(tst_iso_date_time ${CMAKE_CURRENT_LIST_DIR}/tst_iso_date_time.cpp)
mirelune_add_test(tst_json_document ${CMAKE_CURRENT_LIST_DIR}/tst_json_document.cpp)
mirelune_add_test(tst_api_events ${CMAKE_CURRENT_LIST_DIR}/tst_api_events.cpp)
mirelune_add_test(tst_api_content ${CMAKE_CURRENT_LIST_DIR}/tst_api_content.cpp)

# libFuzzer with clang cannot join the gcc build: the script builds its own small project
# (tests/fuzz, once, in build/fuzz) and runs every target for a short while. Skipped when clang
# is missing. Label "fuzz": scripts/test.sh runs it after the rest (ctest -LE fuzz, then -L fuzz).
add_test(NAME fuzz_records COMMAND ${CMAKE_SOURCE_DIR}/scripts/fuzz.sh ${CMAKE_BINARY_DIR}/fuzz 20)
# Generous: on a two-core machine most of the time is the clang build of the fuzz targets.
set_tests_properties(fuzz_records PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 1200 LABELS fuzz)
