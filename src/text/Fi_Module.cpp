#include "text/Fi_Module.h"
