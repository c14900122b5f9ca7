#include "platform/language.h"

uint8_t Lang_Russian;
