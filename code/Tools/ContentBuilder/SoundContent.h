#pragma once

#include <cstdint>
#include "Core/Guid.h"

namespace game::content
{

class ContentDatabase;

/*! The content's sounds, synthesised: short front-end sounds as WAV, music, ambient loops and
 * the ball's rolling loops as Ogg Vorbis, and the block set's effect sounds. Each is a stream
 * sound asset whose decoder type names its form.
 */
class SoundContent
{
public:
	enum Id : uint16_t
	{
		Loading = 1,
		MenuBack,
		MenuEnter,
		MenuSelect,
		MenuChange,
		MenuConfirm,
		MenuTest,
		MenuFailLocked,
		FrontendMusicBegin,
		FrontendMusicMenu,
		MenuCameraOff,
		MenuCameraOn,
		// Two music pairs per level group: "first" opens, "second" loops.
		MusicGroup1First,
		MusicGroup1Second,
		MusicGroup2First,
		MusicGroup2Second,
		AmbientTheme1,
		AmbientTheme2,
		// The ball's rolling: each surface's first sound starts the roll, the second only loops.
		RollNormal,
		RollIce,
		RollNormalLoop,
		RollIceLoop,
		RollGlass,
		// What the block set's scripts play, and the glass blocks' sound group.
		FlowerPick,
		GoalPick,
		SwitchClick,
		BlockBreak,
		Jump,
		GlassHum,
		Last = GlassHum
	};

	static korvane::Guid guid(Id id);

	static bool write(ContentDatabase& database);
};

}
