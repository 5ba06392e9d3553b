#pragma once

#include "Flash/Action/ActionClass.h"
#include "Flash/Action/CallArgs.h"

namespace korvane::flash
{

/*! The script class "MovieClip", whose prototype every movie clip instance inherits: frame jumps
 * and playback, the transform, colour and visibility properties, depths on the parent's display
 * list, new clips from exported symbols, hit tests and masks. Positions are pixels to scripts
 * (twips × 0.05), scales and alpha percent, rotation degrees.
 *
 * The members act on their "this" as a clip instance; with any other "this" they do nothing and
 * yield undefined. Many members exist and do nothing (drawing, loading, dragging); reading an
 * empty property gives undefined and writing it is ignored.
 */
class AsMovieClip : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	static Ref<AsMovieClip> getInstance();

	//! A parentless clip of a new one-frame sprite (id 0), on no display list.
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

protected:
	void createPrototype() override;

private:
	friend class ActionClass;

	AsMovieClip();

	// Prototype members, in AsMovieClip.cpp.
	void MovieClip_attachMovie(CallArgs& ca);
	void MovieClip_createEmptyMovieClip(CallArgs& ca);
	void MovieClip_duplicateMovieClip(CallArgs& ca);
	void MovieClip_removeMovieClip(CallArgs& ca);
	void MovieClip_getDepth(CallArgs& ca);
	void MovieClip_getNextHighestDepth(CallArgs& ca);
	void MovieClip_swapDepths(CallArgs& ca);
	void MovieClip_gotoAndPlay(CallArgs& ca);
	void MovieClip_gotoAndStop(CallArgs& ca);
	void MovieClip_nextFrame(CallArgs& ca);
	void MovieClip_prevFrame(CallArgs& ca);
	void MovieClip_play(CallArgs& ca);
	void MovieClip_stop(CallArgs& ca);
	void MovieClip_hitTest(CallArgs& ca);
	void MovieClip_getBytesLoaded(CallArgs& ca);
	void MovieClip_setMask(CallArgs& ca);
	void MovieClip_empty(CallArgs& ca);

	// Properties, in AsMovieClipProperties.cpp.
	void addProperties(ActionObject* prototype);
	void MovieClip_get_x(CallArgs& ca);
	void MovieClip_set_x(CallArgs& ca);
	void MovieClip_get_y(CallArgs& ca);
	void MovieClip_set_y(CallArgs& ca);
	void MovieClip_get_xscale(CallArgs& ca);
	void MovieClip_set_xscale(CallArgs& ca);
	void MovieClip_get_yscale(CallArgs& ca);
	void MovieClip_set_yscale(CallArgs& ca);
	void MovieClip_get_rotation(CallArgs& ca);
	void MovieClip_set_rotation(CallArgs& ca);
	void MovieClip_get_width(CallArgs& ca);
	void MovieClip_set_width(CallArgs& ca);
	void MovieClip_get_height(CallArgs& ca);
	void MovieClip_set_height(CallArgs& ca);
	void MovieClip_get_alpha(CallArgs& ca);
	void MovieClip_set_alpha(CallArgs& ca);
	void MovieClip_get_visible(CallArgs& ca);
	void MovieClip_set_visible(CallArgs& ca);
	void MovieClip_get_name(CallArgs& ca);
	void MovieClip_set_name(CallArgs& ca);
	void MovieClip_get_currentframe(CallArgs& ca);
	void MovieClip_set_currentframe(CallArgs& ca);
	void MovieClip_get_framesloaded(CallArgs& ca);
	void MovieClip_get_parent(CallArgs& ca);
	void MovieClip_get_quality(CallArgs& ca);
	void MovieClip_get_xmouse(CallArgs& ca);
	void MovieClip_get_ymouse(CallArgs& ca);
	void MovieClip_get_transform(CallArgs& ca);
};

}
