#include "Tools/Swf/SwfButtonWriter.h"

namespace korvane::swf
{

Bytes defineButton2(uint16_t id, const std::vector<ButtonRecord>& records, const std::vector<ButtonConditionAction>& conditions,
	bool trackAsMenu)
{
	SwfBits characters;
	for (const ButtonRecord& record : records)
	{
		characters.align();
		characters.ub(0, 4);	// reserved, no blend mode, no filter list
		// The state flags in tag order: hit test, down, over, up.
		for (uint8_t bit = BsHitTest; bit <= BsUp; bit <<= 1)
			characters.bit((record.states & bit) != 0);
		characters.u16(record.characterId);
		characters.u16(record.depth);
		matrix(characters, record.matrix);
		cxform(characters, record.cxform, true);
	}
	characters.u8(0);

	SwfBits b;
	b.u16(id);
	b.u8(trackAsMenu ? 1 : 0);
	// The offset counts from its own field to the first condition action.
	b.u16(conditions.empty() ? 0 : uint32_t(2 + characters.data().size()));
	b.bytes(characters.data());
	for (size_t i = 0; i < conditions.size(); ++i)
	{
		const ButtonConditionAction& condition = conditions[i];
		const bool last = i + 1 == conditions.size();
		b.u16(last ? 0 : uint32_t(4 + condition.actions.size()));
		for (uint32_t bit = 1; bit <= 128; bit <<= 1)
			b.bit((condition.conditions & bit) != 0);
		b.ub(condition.keyCode, 7);
		b.bit((condition.conditions & 256) != 0);
		b.bytes(condition.actions);
	}
	return tag(34, b.data());
}

}
