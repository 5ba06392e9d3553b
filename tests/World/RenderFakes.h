#pragma once

#include <string>
#include <vector>
#include "Common/RenderFakes.h"

namespace korvane::test
{

//! A render view that only records what blocks ask of it.
class RecordingRenderView : public NullRenderView
{
public:
	struct Call
	{
		std::string name;
		float value = 0.0f;
	};

	std::vector<Call> calls;

	bool begin(render::RenderTargetSet*, int32_t, bool) override { calls.push_back({ "begin", 0.0f }); return true; }
	bool begin() override { calls.push_back({ "begin", 0.0f }); return true; }
	//! The red channel names the block that cleared.
	void clear(uint32_t, const render::Color4f* color, float, int32_t) override { calls.push_back({ "clear", color ? color->red : -1.0f }); }
	void draw(const render::Primitives&) override { calls.push_back({ "draw", 0.0f }); }
	void end() override { calls.push_back({ "end", 0.0f }); }

	std::vector<float> clears() const
	{
		std::vector<float> values;
		for (const Call& call : calls)
		{
			if (call.name == "clear")
				values.push_back(call.value);
		}
		return values;
	}
};

}
