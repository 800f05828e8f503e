#include "app/Startup.h"
#include "platform/ProgramKeeper.h"

int main(int argc, char** argv) {
    // First: the outside programs' keeper is there for the whole run.
    platform::StartProgramKeeper();
    RunFolivant(argc, argv);
}
