#pragma once

#include <cstdint>
#include <vector>
#include "Tools/Swf/SwfWriter.h"

// DefineButton2 tags written from readable calls. Field layouts follow the published
// SWF file format.

namespace korvane::swf
{

//! State flags of a button record, as the tag stores them.
enum ButtonState : uint8_t
{
	BsHitTest = 1,
	BsDown = 2,
	BsOver = 4,
	BsUp = 8
};

//! One BUTTONRECORD: the character shown in the states given, placed by its matrix.
struct ButtonRecord
{
	uint8_t states = 0;
	uint16_t characterId = 0;
	uint16_t depth = 1;
	Matrix matrix{};
	CxForm cxform{};
};

//! One BUTTONCONDACTION: transition bits (1 IdleToOverDown ... 128 IdleToOverUp, 256 OverDownToIdle), a key code, an action block.
struct ButtonConditionAction
{
	uint16_t conditions = 0;
	uint8_t keyCode = 0;
	//! With its end action.
	Bytes actions;
};

//! DefineButton2 of the records in order and the condition actions in order.
Bytes defineButton2(uint16_t id, const std::vector<ButtonRecord>& records, const std::vector<ButtonConditionAction>& conditions,
	bool trackAsMenu = false);

}
