// Prints the machine's par sheet, ready to paste under the rules in the README.
#include "tools/parsheet.h"

#include <iostream>

int main()
{
    std::cout << parsheet::format(parsheet::compute());
    return 0;
}
