#include "app/Startup.h"
#include "platform/ProgramKeeper.h"

int main(int argc, char** argv) {
    // First, while the program is small and has one thread: the keeper is a copy of it.
    platform::StartProgramKeeper();
    RunFolivant(argc, argv);
}
