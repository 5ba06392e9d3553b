#include <gtest/gtest.h>
#include "Tools/Swf/ActionAssembler.h"

namespace
{

// A misused assembler (an unknown label, an open function body) is a fault of the test that uses it.
void failTest(const std::string& reason)
{
	ADD_FAILURE() << "action assembler: " << reason;
}

const bool s_installed = (korvane::swf::ActionAssembler::setFailureHandler(&failTest), true);

}
