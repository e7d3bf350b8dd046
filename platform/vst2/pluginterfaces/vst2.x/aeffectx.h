// Everything the wrapper needs is declared by aeffect.h.
#pragma once
#include "aeffect.h"
