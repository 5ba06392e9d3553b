/*
 * Builds the tags of a timeline, each as a finished byte block with its header, so that blocks can
 * be joined in a sprite or a movie. Most functions fill a SwfBits buffer and wrap it with tag().
 * Placement writes its presence flags before the optional fields, and the two rectangle shapes
 * share one helper that emits styles, a closed outline and an end record.
 */
#include "Tools/Swf/SwfTimelineWriter.h"

namespace korvane::swf
{

Bytes placeObject(const PlaceTag& place, uint8_t swfVersion)
{
	SwfBits b;
	// The flags go out highest bit first and tell a reader which of the fields below follow, so
	// neither their order nor that of the fields can change alone.
	b.bit(!place.clipActions.empty());
	b.bit(place.clipDepth.has_value());
	b.bit(place.name.has_value());
	b.bit(place.ratio.has_value());
	b.bit(place.cxform.has_value());
	b.bit(place.matrix.has_value());
	b.bit(place.characterId.has_value());
	b.bit(place.move);
	if (place.version3)
	{
		b.ub(0, 3);
		b.bit(false);	// has image
		b.bit(place.className.has_value());
		b.ub(0, 3);	// bitmap caching, blend mode, filter list
	}
	b.u16(place.depth);
	// A class name on a record that is not version3 is ignored, as that form has no flag for it.
	if (place.version3 && place.className)
		b.string(*place.className);
	if (place.characterId)
		b.u16(*place.characterId);
	if (place.matrix)
		matrix(b, *place.matrix);
	if (place.cxform)
		cxform(b, *place.cxform, true);
	if (place.ratio)
		b.u16(*place.ratio);
	if (place.name)
		b.string(*place.name);
	if (place.clipDepth)
		b.u16(*place.clipDepth);
	if (!place.clipActions.empty())
	{
		const bool wide = swfVersion >= 6;
		auto flags = [&](uint32_t mask) { if (wide) b.u32(mask); else b.u16(mask); };
		b.u16(place.clipActionsReserved);
		// The union of all event masks precedes the list, so it has to be collected in a pass of
		// its own.
		uint32_t all = 0;
		for (const ClipAction& action : place.clipActions)
			all |= action.eventMask;
		flags(all);
		for (const ClipAction& action : place.clipActions)
		{
			flags(action.eventMask);
			const bool keyPress = (action.eventMask & 0x20000) != 0;
			// The key code counts towards the length: a 10-byte action block with a key press is
			// stored as 11.
			b.u32(uint32_t(action.actions.size() + (keyPress ? 1 : 0)));
			if (keyPress)
				b.u8(action.keyCode);
			b.bytes(action.actions);
		}
		// A zero mask, as wide as the others, ends the list; an action with an empty mask would
		// therefore end it early.
		flags(0);
	}
	return tag(place.version3 ? 70 : 26, b.data());
}

Bytes placeObject1(uint16_t characterId, uint16_t depth, const Matrix& m)
{
	SwfBits b;
	b.u16(characterId);
	b.u16(depth);
	matrix(b, m);
	return tag(4, b.data());
}

Bytes removeObject(uint16_t characterId, uint16_t depth)
{
	SwfBits b;
	b.u16(characterId);
	b.u16(depth);
	return tag(5, b.data());
}

Bytes removeObject2(uint16_t depth)
{
	SwfBits b;
	b.u16(depth);
	return tag(28, b.data());
}

Bytes showFrame()
{
	// With no body the tag is just its two header bytes, 0x40 0x00.
	return tag(1, {});
}

Bytes frameLabel(const std::string& label)
{
	SwfBits b;
	b.string(label);
	return tag(43, b.data());
}

Bytes setBackgroundColor(Color color)
{
	SwfBits b;
	rgb(b, color);
	return tag(9, b.data());
}

Bytes doAction(const Bytes& actions)
{
	return tag(12, actions);
}

Bytes doInitAction(uint16_t spriteId, const Bytes& actions)
{
	SwfBits b;
	b.u16(spriteId);
	b.bytes(actions);
	return tag(59, b.data());
}

Bytes exportAssets(const std::vector<std::pair<uint16_t, std::string>>& exports)
{
	SwfBits b;
	b.u16(uint32_t(exports.size()));
	for (const auto& [id, name] : exports)
	{
		b.u16(id);
		b.string(name);
	}
	return tag(56, b.data());
}

// The frame count is written as given and not checked against the ShowFrame tags in the list.
Bytes defineSprite(uint16_t id, uint16_t frameCount, const std::vector<Bytes>& tags)
{
	SwfBits b;
	b.u16(id);
	b.u16(frameCount);
	for (const Bytes& t : tags)
		b.bytes(t);
	// A sprite's tag list needs its own End tag, apart from the one that closes the movie.
	b.bytes(tag(0, {}));
	return tag(39, b.data());
}

namespace
{

// One rectangle outline of the style indices given; fill -1 and line -1 leave a side unset.
Bytes rectangleTag(uint32_t code, int32_t shapeVersion, uint16_t id, int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax,
	const std::vector<Fill>& fills, const std::vector<Line>& lines, int32_t fill0, int32_t fill1)
{
	SwfBits b;
	b.u16(id);
	rect(b, xmin, xmax, ymin, ymax);
	int32_t fillBits = 0;
	int32_t lineBits = 0;
	// styles() returns the index widths it wrote, and the records must use them: one fill and no
	// lines give 1 and 0.
	styles(b, fills, lines, shapeVersion, fillBits, lineBits);
	ShapeRecords records(b, fillBits, lineBits, shapeVersion);
	ShapeRecords::Change start;
	start.move = true;
	start.x = xmin;
	start.y = ymin;
	start.fill0 = fill0;
	start.fill1 = fill1;
	if (!lines.empty())
		start.line = 1;
	records.change(start);
	// The four edges are relative and sum to zero, so the outline closes where it began.
	records.line(xmax - xmin, 0);
	records.line(0, ymax - ymin);
	records.line(xmin - xmax, 0);
	records.line(0, ymin - ymax);
	records.end();
	return tag(code, b.data());
}

}

// Shape version 1 stores colours without alpha, so the alpha of the colour is dropped.
Bytes rectangleShape(uint16_t id, int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax, Color color)
{
	return rectangleTag(2, 1, id, xmin, ymin, xmax, ymax, { Fill::solid(color) }, {}, 1, -1);
}

Bytes filledRectangleShape(uint16_t id, int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax, const Fill& fill, const std::vector<Line>& lines)
{
	return rectangleTag(32, 3, id, xmin, ymin, xmax, ymax, { fill }, lines, -1, 1);
}

}
