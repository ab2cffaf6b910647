#include "engines/graphwzd/graphwzd.h"
