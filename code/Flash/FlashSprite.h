#pragma once

#include <cstdint>
#include <string>
#include "Core/RefArray.h"
#include "Flash/Action/ActionScript.h"
#include "Flash/FlashCharacter.h"
#include "Flash/FlashFrame.h"

namespace korvane::flash
{

class FlashSpriteInstance;

/*! A movie clip definition, the main timeline included: frames in order and the clip's init
 * actions. Movies are untrusted, so the instances sprites and buttons make are bounded: a clip nests
 * at most MaxInstanceDepth levels below its root, counted by the display lists that hold one
 * another (a sprite or button that places itself, directly, through others or by cloning itself
 * into its own display list, stops there), and a movie's context holds at most MaxInstanceCount
 * instances.
 */
class FlashSprite : public FlashCharacter
{
	KORVANE_RTTI_CLASS;

public:
	static constexpr int32_t MaxInstanceDepth = 64;
	static constexpr int32_t MaxInstanceCount = 32768;

	FlashSprite(uint16_t id, uint16_t frameRate);

	//! Only the root sprite's rate paces a movie; nested clips keep what their tag gave.
	uint16_t getFrameRate() const { return m_frameRate; }

	void addFrame(FlashFrame* frame);

	uint32_t getFrameCount() const { return m_frames.size(); }

	//! The caller keeps the index below the frame count.
	FlashFrame* getFrame(uint32_t index) const { return m_frames[index]; }

	//! Index of the first frame whose label matches, ignoring case; -1 when none does.
	int32_t findFrame(const std::wstring& label) const;

	void addInitActionScript(ActionScript* actionScript);

	const RefArray<ActionScript>& getInitActionScripts() const { return m_initActionScripts; }

	/*! A new clip instance that already shows frame 0. A sprite exported under the name of a
	 * global object takes that object's "prototype" as its instance's "prototype" and "__proto__".
	 * Null beyond the instance limits, which a movie's context reports once each with a warning line.
	 */
	Ref<FlashCharacterInstance> createInstance(ActionContext* context, FlashCharacterInstance* parent) override;

	/*! As createInstance, for a clip that will live at the given nesting depth, which need not be
	 * one below its parent's (a clone placed into another clip's display list).
	 */
	Ref<FlashSpriteInstance> createClip(ActionContext* context, FlashCharacterInstance* parent, int32_t nestingDepth);

private:
	uint16_t m_frameRate;
	RefArray<FlashFrame> m_frames;
	RefArray<ActionScript> m_initActionScripts;
};

}
