# The payout rules and draw, and the par sheet tool.
kolbrix_gtest(test_payout test_payout.cpp)
kolbrix_gtest(test_parsheet test_parsheet.cpp)
target_link_libraries(test_parsheet PRIVATE kolbrix_parsheet)
