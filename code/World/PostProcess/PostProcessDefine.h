#pragma once

#include <cstdint>
#include "Core/Rtti/TypeInfo.h"
#include "Core/Serialization/ISerializable.h"

namespace korvane::render
{
class IRenderSystem;
}

namespace korvane::world
{

class PostProcess;

//! Something a post-process creates once for a run on a screen of a given size.
class PostProcessDefine : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	virtual bool define(PostProcess* postProcess, render::IRenderSystem* renderSystem, uint32_t width, uint32_t height) const = 0;
};

}
