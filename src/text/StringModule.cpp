#include "text/StringModule.h"
