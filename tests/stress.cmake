# Long random games against the credit ledger, and short scripted sessions
# with the real card deck that scripts/sanitize.sh runs under the leak checker.
kolbrix_gtest(test_stress test_stress.cpp)
