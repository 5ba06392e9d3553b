#pragma once

#include <cstdint>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! A note; its text is the node's comment.
class Comment : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Comment();
};

}
