#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "Tools/Swf/SwfWriter.h"

// The control tags that build timelines (place and remove records with clip
// actions, frames, labels, sprites, actions, exports), written from readable calls. Field layouts
// follow the published SWF file format.

namespace korvane::swf
{

//! One clip action of a place record: the event mask and its action block (with its end action).
struct ClipAction
{
	uint32_t eventMask;
	Bytes actions;
	//! Key code of a key-press event (mask 0x20000).
	uint8_t keyCode = 0;
};

/*! A PlaceObject2 or PlaceObject3 record; what is left unset is not written. Clip actions are
 * written in the layout of the movie's version: 16-bit event masks below version 6, 32-bit from 6.
 */
struct PlaceTag
{
	uint16_t depth = 1;
	std::optional<uint16_t> characterId{};
	bool move = false;
	std::optional<Matrix> matrix{};
	std::optional<CxForm> cxform{};
	std::optional<uint16_t> ratio{};
	std::optional<std::string> name{};
	std::optional<uint16_t> clipDepth{};
	std::vector<ClipAction> clipActions{};
	//! The reserved field in front of the clip actions; 0 in valid files.
	uint16_t clipActionsReserved = 0;
	//! PlaceObject3 with a class name; the record is a PlaceObject2 otherwise.
	bool version3 = false;
	std::optional<std::string> className{};
};

Bytes placeObject(const PlaceTag& place, uint8_t swfVersion = 8);

//! PlaceObject (version 1): a character at a depth with a matrix.
Bytes placeObject1(uint16_t characterId, uint16_t depth, const Matrix& matrix = {});

//! RemoveObject: only a layer holding that character goes.
Bytes removeObject(uint16_t characterId, uint16_t depth);

//! RemoveObject2.
Bytes removeObject2(uint16_t depth);

Bytes showFrame();

Bytes frameLabel(const std::string& label);

Bytes setBackgroundColor(Color color);

//! DoAction of an action block (with its end action).
Bytes doAction(const Bytes& actions);

Bytes doInitAction(uint16_t spriteId, const Bytes& actions);

Bytes exportAssets(const std::vector<std::pair<uint16_t, std::string>>& exports);

//! DefineSprite of its control tags (each frame closed by a ShowFrame among them); the End tag is added.
Bytes defineSprite(uint16_t id, uint16_t frameCount, const std::vector<Bytes>& tags);

//! DefineShape of one solid rectangle, bounds in twips.
Bytes rectangleShape(uint16_t id, int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax, Color color);

//! DefineShape3 of one rectangle filled on its inside (fill style 1 on the right of a clockwise outline), lined with line style 1 when given.
Bytes filledRectangleShape(uint16_t id, int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax, const Fill& fill, const std::vector<Line>& lines = {});

}
