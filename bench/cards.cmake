# Painting a frame of four cards from the face cache, against a plain blit.
find_package(benchmark REQUIRED)
add_executable(bench_cards ${CMAKE_CURRENT_LIST_DIR}/bench_cards.cpp)
target_link_libraries(bench_cards PRIVATE kolbrix_core benchmark::benchmark)
target_include_directories(bench_cards PRIVATE ${PROJECT_SOURCE_DIR}/tests)
