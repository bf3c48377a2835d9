// Version 2 of the xboard protocol, chosen by "protover 2" or higher: the
// feature handshake, set-up positions, ping, analysis, and thinks that the
// GUI can cut short, over the shared command loop and game.
#pragma once
#include "frontend/commandloop.h"

extern const Protocol xboardTwo;
