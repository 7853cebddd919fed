#include "fit/adjustment.h"
