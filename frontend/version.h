// The engine's name and version, as every protocol announces them.
#pragma once

#define ENGINE_NAME "tenby"
#define ENGINE_VERSION "1.0"
