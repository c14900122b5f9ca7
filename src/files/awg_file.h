// Generator programs (.kvg): assembling and applying them.
#pragma once

#include <string>

#include "files/services.h"

class TMFrm;

