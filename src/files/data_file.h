// .kvd data files.
#pragma once

#include <string>

#include "files/services.h"

class TMFrm;

