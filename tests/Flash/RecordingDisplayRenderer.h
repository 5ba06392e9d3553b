#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include "Flash/FlashMorphShape.h"
#include "Flash/FlashShape.h"
#include "Flash/IDisplayRenderer.h"

namespace korvane::flash::test
{

//! One call on the display renderer, as a recording renderer keeps it.
struct DrawCall
{
	enum Kind
	{
		Begin,
		BeginMask,
		EndMask,
		Shape,
		MorphShape,
		Glyph,
		End
	};

	Kind kind;
	//! Character id of the shape drawn; 0 for the other kinds.
	uint16_t id = 0;
	Matrix33 transform{};
	SwfCxTransform cxform{};
	SwfColor color{};
	bool increment = false;
};

/*! A display renderer that draws nothing and keeps every call, for tests of what the movie
 * renderer hands it. With recording off it only counts frames, for benchmarks.
 */
class RecordingDisplayRenderer : public IDisplayRenderer
{
public:
	explicit RecordingDisplayRenderer(bool recording = true) : m_recording(recording) {}

	void begin(const FlashMovie* /*movie*/, const SwfColor& backgroundColor) override
	{
		++frames;
		calls.clear();
		record({ DrawCall::Begin, 0, Matrix33(), SwfCxTransform(), backgroundColor });
	}

	void beginMask(bool increment) override
	{
		DrawCall call{ DrawCall::BeginMask };
		call.increment = increment;
		record(call);
	}

	void endMask() override { record({ DrawCall::EndMask }); }

	void renderShape(const FlashMovie* /*movie*/, const Matrix33& transform, const FlashShape* shape, const SwfCxTransform& cxform) override
	{
		record({ DrawCall::Shape, shape->getId(), transform, cxform });
	}

	void renderMorphShape(const FlashMovie* /*movie*/, const Matrix33& transform, const FlashMorphShape* shape, const SwfCxTransform& cxform) override
	{
		record({ DrawCall::MorphShape, shape->getId(), transform, cxform });
	}

	void renderGlyph(const FlashMovie* /*movie*/, const Matrix33& transform, const FlashShape* glyphShape, const SwfColor& color,
		const SwfCxTransform& cxform) override
	{
		record({ DrawCall::Glyph, glyphShape->getId(), transform, cxform, color });
	}

	void end() override { record({ DrawCall::End }); }

	//! The calls of the last frame in short: "begin", "mask+", "mask-", "end", "shape 3", "morph 4", "glyph".
	std::vector<std::string> outline() const
	{
		std::vector<std::string> lines;
		for (const DrawCall& call : calls)
		{
			switch (call.kind)
			{
			case DrawCall::Begin: lines.push_back("begin"); break;
			case DrawCall::BeginMask: lines.push_back(call.increment ? "mask+" : "mask-"); break;
			case DrawCall::EndMask: lines.push_back("endmask"); break;
			case DrawCall::Shape: lines.push_back("shape " + std::to_string(call.id)); break;
			case DrawCall::MorphShape: lines.push_back("morph " + std::to_string(call.id)); break;
			case DrawCall::Glyph: lines.push_back("glyph"); break;
			case DrawCall::End: lines.push_back("end"); break;
			}
		}
		return lines;
	}

	//! The shape calls of the last frame, in order.
	std::vector<DrawCall> shapes() const
	{
		std::vector<DrawCall> drawn;
		for (const DrawCall& call : calls)
		{
			if (call.kind == DrawCall::Shape || call.kind == DrawCall::MorphShape || call.kind == DrawCall::Glyph)
				drawn.push_back(call);
		}
		return drawn;
	}

	std::vector<DrawCall> calls;
	uint32_t frames = 0;

private:
	void record(const DrawCall& call)
	{
		if (m_recording)
			calls.push_back(call);
	}

	bool m_recording;
};

}
