#pragma once

#include "Tools/Swf/ActionAssembler.h"

// The action tests name the assembler through their own namespace; a misuse of it fails the test
// (see ActionAssemblerFailures.cpp).
namespace korvane::test
{

using korvane::swf::ActionAssembler;
namespace op = korvane::swf::op;

}
