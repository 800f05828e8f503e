/*
 * Picks the definition service: an installed one if set, else a DICT client made once, on first
 * need, from the environment variable and kept for the program's life.
 */
#include "platform/Definitions.h"

#include "platform/DictClient.h"

namespace platform {
namespace {

DefinitionService* installed = nullptr;

}  // namespace

DefinitionService& definitions() {
    if (installed) {
        return *installed;
    }
    static const std::unique_ptr<DictClient> standard =
        DictClient::ForAddress(qEnvironmentVariable("FOLIVANT_DICT_SERVER"));
    return *standard;
}

void InstallDefinitions(DefinitionService* service) {
    installed = service;
}

}  // namespace platform
