#pragma once

#include "Core/Serialization/ISerializable.h"

namespace korvane::render
{

// Base of the compiled program resources; each render system stores its own kind.
class ProgramResource : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:

};

}
