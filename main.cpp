#include "converter/Driver.h"

int main(int argc, char* argv[])
{
    return runInp2veld(argc, argv);
}
