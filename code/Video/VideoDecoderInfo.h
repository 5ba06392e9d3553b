#pragma once

#include <cstdint>

namespace korvane::video
{

//! What a created decoder tells of its stream: the picture's size in pixels and the frame rate.
struct VideoDecoderInfo
{
	uint32_t width = 0;
	uint32_t height = 0;
	float rate = 0.0f;
};

}
