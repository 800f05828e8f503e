#include "app/Startup.h"
#include "platform/ProgramKeeper.h"

int main(int argc, char** argv) {
    // First: the outside programs' keeper is there for the whole run. A job starts it and waits for its answer;
    // the window comes up meanwhile, and an outside program started before it watches waits for it.
    platform::StartProgramKeeper();
    RunFolivant(argc, argv);
}
