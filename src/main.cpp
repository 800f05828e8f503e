#include "app/Startup.h"

int main(int argc, char** argv) {
    RunFolivant(argc, argv);
}
