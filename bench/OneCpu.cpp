/*
 * Restricts the whole process to one CPU, taken from FOLIVANT_BENCH_CPU or else the one it is
 * running on now.
 */
#include "OneCpu.h"

#include <sched.h>
#include <cstdlib>

void PinToOneCpu() {
    const char* chosen = std::getenv("FOLIVANT_BENCH_CPU");
    const int cpu = chosen != nullptr && *chosen != '\0' ? std::atoi(chosen) : sched_getcpu();
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof(set), &set);
}
