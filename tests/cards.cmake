# Card faces painted from the built-in deck.
kolbrix_gtest(test_cards test_cards.cpp)
