/*
 * Makes three setup calls first, then returns the result of runInp2veld as exit status.
 */
#include "BaseLib/Allocator.h"
#include "MeshLib/Vtk/VtuInterface.h"
#include "converter/Driver.h"

int main(int argc, char* argv[])
{
    BaseLib::keepFreedMemoryForReuse();
    MeshLib::runVtkLoopsOnCallingThread();
    MeshLib::sendVtkMessagesToLog();
    return runInp2veld(argc, argv);
}
