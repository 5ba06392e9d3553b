#pragma once

#include <vector>
#include "Common/RenderFakes.h"

namespace korvane::mesh::test
{

//! A view that draws nothing and keeps the primitives of every draw, in order.
class RecordingRenderView : public korvane::test::NullRenderView
{
public:
	void draw(const render::Primitives& primitives) override { draws.push_back(primitives); }

	std::vector<render::Primitives> draws;
};

}
