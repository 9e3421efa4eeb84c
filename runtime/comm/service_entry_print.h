// How the runtime prints an OServiceEntry in its diagnostic lines: "(OID:0x1a ,Sel:5)".
#pragma once

#include <ostream>

#include "runtime/types.h"

// The OID is printed as the robot prints a pointer value: hexadecimal with 0x, a null id as "0".
std::ostream& operator<<(std::ostream& out, const OServiceEntry& entry);
