#include "BaseLib/Allocator.h"
#include "converter/Driver.h"

int main(int argc, char* argv[])
{
    BaseLib::keepFreedMemoryForReuse();
    return runInp2veld(argc, argv);
}
