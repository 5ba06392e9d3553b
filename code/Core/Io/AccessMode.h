#pragma once

#include <cstdint>

namespace korvane
{

//! How a file is opened, combined by OR.
enum AccessMode : uint32_t
{
	OpenRead = 1,
	OpenWrite = 2,
	OpenKeep = 4
};

}
