// A benchmark program is not beside the keeper of the outside programs (the program finds its keeper beside
// itself): it names the one built, before its main starts any outside program.
#include "platform/KeeperProcess.h"

namespace {

[[maybe_unused]] const bool kKeeperNamed = [] {
    platform::UseKeeperAt(FOLIVANT_BENCH_KEEPER);
    return true;
}();

}  // namespace
