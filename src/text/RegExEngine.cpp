#include "text/RegExEngine.h"
