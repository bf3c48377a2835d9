// The UCI protocol, spoken for the whole run when its first line is "uci".
#pragma once
#include "frontend/commandloop.h"

extern const Protocol uciProtocol;
